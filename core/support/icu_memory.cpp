// ICU takes its memory from the charged blocks (vocabulary/memory_account.h),
// so what it allocates for one workbook is charged to that workbook's
// account, and a refused block reaches ICU as a failed allocation, which
// its callers turn into std::bad_alloc.
//
// ICU must be handed its allocator before its first allocation, or it
// would free through ours a block that malloc gave it. The hand-over runs
// as the program starts: a constructor of the first priority runs after
// the shared libraries' own initialisers and before every other
// constructor of the program and main, so before any code of the program
// can call ICU. A block that a shared library's initialiser had ICU
// allocate before still frees well: it bears no account's tag, so freeing
// it credits nothing.
//
// Like the charged operator new, this member is linked into every program
// that links korvane_core, which asks for korvane_icu_memory below.
#include <unicode/uclean.h>

#include "vocabulary/memory_account.h"

extern "C" {
// Named by the link options of korvane_core; see above.
extern const int korvane_icu_memory;
const int korvane_icu_memory = 1;
}

namespace korvane {
namespace {

void* U_CALLCONV icu_allocate(const void*, std::size_t size) { return charged_block(size, 0, false); }

void* U_CALLCONV icu_reallocate(const void*, void* block, std::size_t size) {
  return recharged_block(block, size);
}

void U_CALLCONV icu_free(const void*, void* block) { free_charged_block(block); }

__attribute__((constructor(101))) void hand_icu_the_charged_allocator() {
  UErrorCode status = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, icu_allocate, icu_reallocate, icu_free, &status);
  // It fails only for a missing function, which cannot happen here.
}

}  // namespace
}  // namespace korvane
