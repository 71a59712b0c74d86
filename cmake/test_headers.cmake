# How the test programs are compiled, for speed: most of their compile time
# goes to GoogleTest's headers and to debug information.
#
# Precompiled headers: GoogleTest and the standard headers that nearly every
# test reads. Under clang they halve the time to compile a test; g++ saves
# only about a tenth, loading a precompiled form of 90 MB for each source,
# so by default only clang builds use them. A compiler run through ccache
# would no longer be cached with them, so such a build goes without (unless
# CCACHE_DISABLE is set, as a measured CI run does). Project headers stay
# out: each test still names what it includes.
#
# Debug information: line tables only (-g1), enough for a backtrace and a
# sanitizer's report, saving g++ a fifth of the time that full debug
# information takes. The code under test keeps its build type's flags.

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

# Compiles `target` (a test program, or code that only tests link) as above.
function(korvane_test_program target)
  target_compile_options(${target} PRIVATE -g1)
  get_target_property(type ${target} TYPE)
  if(KORVANE_PRECOMPILED_TEST_HEADERS AND type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <cstdint> <filesystem> <map> <optional> <string>
                                                <string_view> <vector>)
  endif()
endfunction()
