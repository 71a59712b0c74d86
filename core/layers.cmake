# One static library per layer of core/layers.txt, korvane_<layer>, each
# linking the layers below it (privately: nothing of theirs but the link
# passes on). A layer compiles against an include root of
# its own in the build tree that holds only itself and the layers below it
# (symbolic links into core/), so an include of a layer above fails to
# compile. Sets korvane_layer_targets (bottom to top) for the caller.
#
# The compiler looks for a quoted include beside the including file first;
# core/ itself holds every layer, so the library files in core/ itself are
# compiled through their links in their layer's include root.
#
# Leaves in the parent scope, for the checks in tools/: the map of library
# sources to layers (korvane_layer_map_file) and, per compiled layer, its
# include directories and headers to probe them with
# (korvane_layer_probes_file).

set(korvane_layers_file ${CMAKE_CURRENT_SOURCE_DIR}/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${korvane_layers_file})
set(korvane_layer_roots ${CMAKE_CURRENT_BINARY_DIR}/layer_roots)
set(korvane_test_only_regex "_(test|fuzz|bench)\\.cpp$")

# The layers, bottom to top, and what each holds (korvane_holds_<layer>).
file(STRINGS ${korvane_layers_file} korvane_layer_lines REGEX "^[^#]*[^ \t#]")
set(korvane_layers)
foreach(line IN LISTS korvane_layer_lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields layer)
  list(APPEND korvane_layers ${layer})
  set(korvane_holds_${layer} ${fields})
endforeach()

# The layer of a path relative to core/ (testing/ is none: it is the test
# helpers' library), or a configure error naming the file that no layer holds.
function(korvane_layer_of path out)
  set(owner "")
  if(path MATCHES "^([^/]+/)")
    set(wanted ${CMAKE_MATCH_1})
  else()
    string(REGEX REPLACE "\\..*$" "" wanted "${path}")
    string(REGEX REPLACE "_(test|fuzz|bench)$" "" wanted "${wanted}")
  endif()
  foreach(layer IN LISTS korvane_layers)
    if(wanted IN_LIST korvane_holds_${layer})
      set(owner ${layer})
    elseif(NOT owner AND NOT path MATCHES "/" AND "." IN_LIST korvane_holds_${layer})
      set(owner ${layer})
    endif()
  endforeach()
  if(NOT owner AND NOT path MATCHES "^testing/")
    message(FATAL_ERROR "core/${path}: no layer of core/layers.txt holds it")
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# Sort the library sources and the files of core/ itself into their layers.
file(GLOB_RECURSE korvane_library_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
     ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(FILTER korvane_library_sources EXCLUDE REGEX "${korvane_test_only_regex}|^testing/")
file(GLOB korvane_top_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
     ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(FILTER korvane_top_files EXCLUDE REGEX "${korvane_test_only_regex}")
foreach(layer IN LISTS korvane_layers)
  set(korvane_sources_${layer})
  set(korvane_top_files_${layer})
endforeach()
foreach(file IN LISTS korvane_top_files)
  korvane_layer_of(${file} layer)
  list(APPEND korvane_top_files_${layer} ${file})
endforeach()
set(korvane_layer_map "")
foreach(file IN LISTS korvane_library_sources)
  korvane_layer_of(${file} layer)
  list(APPEND korvane_sources_${layer} ${file})
  string(APPEND korvane_layer_map "${layer} ${file}\n")
endforeach()
# What the libraries are built from, for tools/check_layers.py to compare
# with its own reading of core/layers.txt.
set(korvane_layer_map_file ${korvane_layer_roots}/layer_map.txt)
set(korvane_layer_map_file ${korvane_layer_map_file} PARENT_SCOPE)
file(CONFIGURE OUTPUT ${korvane_layer_map_file} CONTENT "${korvane_layer_map}")

# The headers of each layer, for the probes of its include root.
file(GLOB_RECURSE korvane_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
list(FILTER korvane_headers EXCLUDE REGEX "^testing/")
list(SORT korvane_headers)
foreach(layer IN LISTS korvane_layers)
  set(korvane_headers_${layer})
endforeach()
foreach(header IN LISTS korvane_headers)
  korvane_layer_of(${header} layer)
  list(APPEND korvane_headers_${layer} ${header})
endforeach()

# Each layer's include root: links to its own and the lower layers' folders
# and files of core/ itself. Links left from an earlier configuration whose
# file or layer has gone are removed (the link alone, never its target).
set(korvane_layer_targets)
set(korvane_reachable)
foreach(layer IN LISTS korvane_layers)
  foreach(item IN LISTS korvane_holds_${layer})
    if(item MATCHES "/$")
      string(REGEX REPLACE "/$" "" item "${item}")
      list(APPEND korvane_reachable ${item})
    endif()
  endforeach()
  list(APPEND korvane_reachable ${korvane_top_files_${layer}})

  set(root ${korvane_layer_roots}/${layer})
  file(MAKE_DIRECTORY ${root})
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS present)
    if(NOT entry IN_LIST korvane_reachable AND IS_SYMLINK ${root}/${entry})
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()
  foreach(entry IN LISTS korvane_reachable)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()

  set(sources)
  foreach(file IN LISTS korvane_sources_${layer})
    if(file MATCHES "/")
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    else()
      list(APPEND sources ${root}/${file})
    endif()
  endforeach()

  set(target korvane_${layer})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${root})
    target_link_libraries(${target} PRIVATE ${korvane_layer_targets} ZLIB::ZLIB ICU::uc ICU::i18n)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${korvane_layer_targets})
  endif()
  set(korvane_layer_targets ${korvane_layer_targets} ${target})
endforeach()

# Per compiled layer: its include directories, its first header and the
# first header of the next layer up that has one.
set(korvane_probes "")
set(higher ${korvane_layers})
foreach(layer IN LISTS korvane_layers)
  list(POP_FRONT higher)
  get_target_property(type korvane_${layer} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY" OR NOT korvane_headers_${layer})
    continue()
  endif()
  list(GET korvane_headers_${layer} 0 own)
  set(above "")
  foreach(higher_layer IN LISTS higher)
    if(korvane_headers_${higher_layer})
      list(GET korvane_headers_${higher_layer} 0 above)
      break()
    endif()
  endforeach()
  string(APPEND korvane_probes "list(APPEND korvane_probe_layers ${layer})\n"
         "set(korvane_probe_dirs_${layer} \"$<TARGET_PROPERTY:korvane_${layer},INCLUDE_DIRECTORIES>\")\n"
         "set(korvane_probe_own_${layer} ${own})\n"
         "set(korvane_probe_above_${layer} \"${above}\")\n")
endforeach()
set(korvane_layer_probes_file ${korvane_layer_roots}/layer_probes.cmake)
set(korvane_layer_probes_file ${korvane_layer_probes_file} PARENT_SCOPE)
file(GENERATE OUTPUT ${korvane_layer_probes_file} CONTENT "${korvane_probes}")
