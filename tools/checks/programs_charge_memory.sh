#!/bin/sh
# Checks that each program charges a workbook's allocations to its memory
# account: it hands ICU the charged allocator (korvane_icu_memory), and it
# takes the replaced operator new (korvane_charged_allocation) exactly when
# the first argument is "replaced"; "sanitizer" asks that it keeps
# AddressSanitizer's own.
#
# Usage: programs_charge_memory.sh replaced|sanitizer PROGRAM...
mode=$1
shift
status=0
for program; do
  symbols=$(nm "$program") || exit 1
  if ! printf '%s\n' "$symbols" | grep -q ' korvane_icu_memory$'; then
    echo "$program: ICU's allocations are not charged"
    status=1
  fi
  if printf '%s\n' "$symbols" | grep -q ' korvane_charged_allocation$'; then replaced=yes; else replaced=no; fi
  if [ "$mode" = replaced ] && [ $replaced = no ]; then
    echo "$program: no charged operator new"
    status=1
  elif [ "$mode" = sanitizer ] && [ $replaced = yes ]; then
    echo "$program: charged operator new hides AddressSanitizer's"
    status=1
  fi
done
exit $status
