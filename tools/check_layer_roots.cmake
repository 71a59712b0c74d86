# Proves that each layer library of core/ refuses an include of the layer
# above it: in the include directories of the layer's library, a header of
# its own layer must preprocess and one of the next layer up must not be
# found. Preprocessing alone decides where an include leads, so it stays
# cheap.
#
# Usage: cmake -DCOMPILER=<c++ compiler> -DSTANDARD=<-std=...> -DPROBES=<file>
#              -DSCRATCH=<folder> -P check_layer_roots.cmake
# The PROBES file (written by core/layers.cmake) sets korvane_probe_layers and
# for each of them korvane_probe_dirs_<layer> (the library's include
# directories), korvane_probe_own_<layer> and korvane_probe_above_<layer>
# (a header of the layer, and of the layer above it or empty at the top).

include(${PROBES})
file(MAKE_DIRECTORY ${SCRATCH})

# Preprocesses a file that includes header with the layer's include
# directories; sets succeeded and the compiler's messages in the caller.
function(preprocess layer header)
  set(probe ${SCRATCH}/${layer}_probe.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  set(flags)
  foreach(dir IN LISTS korvane_probe_dirs_${layer})
    list(APPEND flags -I${dir})
  endforeach()
  execute_process(COMMAND ${COMPILER} ${STANDARD} -E ${flags} ${probe}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE messages)
  if(result EQUAL 0)
    set(succeeded TRUE PARENT_SCOPE)
  else()
    set(succeeded FALSE PARENT_SCOPE)
  endif()
  set(messages "${messages}" PARENT_SCOPE)
endfunction()

set(wrong 0)
foreach(layer IN LISTS korvane_probe_layers)
  set(own ${korvane_probe_own_${layer}})
  preprocess(${layer} ${own})
  if(NOT succeeded)
    message("${layer}: its own ${own} does not preprocess with its include directories:\n${messages}")
    math(EXPR wrong "${wrong} + 1")
  endif()

  set(above ${korvane_probe_above_${layer}})
  if(above)
    preprocess(${layer} ${above})
    string(FIND "${messages}" "${above}" named)
    if(succeeded)
      message("${layer}: includes ${above} of the layer above it, and the compiler finds it")
      math(EXPR wrong "${wrong} + 1")
    elseif(named EQUAL -1 OR NOT messages MATCHES "No such file|not found")
      message("${layer}: ${above} failed for another reason than not being found:\n${messages}")
      math(EXPR wrong "${wrong} + 1")
    else()
      message("${layer}: refuses ${above}")
    endif()
  endif()
endforeach()

if(wrong GREATER 0)
  message(FATAL_ERROR "${wrong} layer include root(s) let the wrong headers through")
endif()
