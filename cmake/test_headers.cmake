# Precompiled headers for the test programs: GoogleTest and the standard
# headers that nearly every test reads. Parsing them is most of the work of
# compiling a test under clang; g++ loads its precompiled form no faster
# than it parses the headers, so only clang builds use them. A compiler run
# through ccache would no longer be cached with them, so such a build goes
# without (unless CCACHE_DISABLE is set, as a measured CI run does).
# Project headers stay out: each test still names what it includes.

get_filename_component(korvane_compiler_program ${CMAKE_CXX_COMPILER} REALPATH)
get_filename_component(korvane_compiler_program ${korvane_compiler_program} NAME)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (NOT korvane_compiler_program STREQUAL "ccache"
                                                OR DEFINED ENV{CCACHE_DISABLE}))
  set(korvane_precompile_default ON)
else()
  set(korvane_precompile_default OFF)
endif()
option(KORVANE_PRECOMPILED_TEST_HEADERS "Precompile the headers every test program reads"
       ${korvane_precompile_default})

# Gives `target` (a test program) the precompiled test headers.
function(korvane_precompile_test_headers target)
  if(KORVANE_PRECOMPILED_TEST_HEADERS)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <cstdint> <filesystem> <map> <optional> <string>
                                                <string_view> <vector>)
  endif()
endfunction()
