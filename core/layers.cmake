# One static library per layer of core/layers.txt, korvane_<layer>, built
# from the layer's folder core/<layer>/ and linking the layers below it
# (privately: nothing of theirs but the link passes on). A layer compiles
# against an include root of its own in the build tree that holds only its
# folder and the folders of the layers below it (symbolic links into core/),
# so an include of a layer above fails to compile. Sets
# korvane_layer_targets (bottom to top) for the caller.
#
# A layer that needs a library beyond the ones every layer links names it
# before this file is included, in korvane_layer_<layer>_needs (imported
# targets); it is linked publicly, since the layer's headers may use it.
#
# Leaves in the parent scope, for the checks in tools/: the map of library
# sources to layers (korvane_layer_map_file) and, per compiled layer, its
# include directories and headers to probe them with
# (korvane_layer_probes_file).

set(korvane_layers_file ${CMAKE_CURRENT_SOURCE_DIR}/layers.txt)
set(korvane_layer_roots ${CMAKE_CURRENT_BINARY_DIR}/layer_roots)
set(korvane_test_only_regex "_(test|fuzz|bench)\\.cpp$")

# The layers, bottom to top; code sits in a layer's folder or in testing/.
korvane_read_layers(${korvane_layers_file} korvane_layers korvane_layer_lines)
korvane_require_layer_folders(${CMAKE_CURRENT_SOURCE_DIR} core core/layers.txt "${korvane_layers}" testing)

# Each layer's include root: links to its own and the lower layers' folders.
# Links left from an earlier configuration whose layer has gone are removed
# (the link alone, never its target).
set(korvane_layer_targets)
set(korvane_layer_map "")
set(korvane_probes "")
set(below)
foreach(layer IN LISTS korvane_layers)
  list(APPEND below ${layer})
  set(root ${korvane_layer_roots}/${layer})
  file(MAKE_DIRECTORY ${root})
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS present)
    if(NOT entry IN_LIST below AND IS_SYMLINK ${root}/${entry})
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()
  foreach(entry IN LISTS below)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "${korvane_test_only_regex}")
  list(SORT sources)
  foreach(file IN LISTS sources)
    string(APPEND korvane_layer_map "${layer} ${file}\n")
  endforeach()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

  set(target korvane_${layer})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${root})
    target_link_libraries(${target} PRIVATE ${korvane_layer_targets} ZLIB::ZLIB ICU::uc ICU::i18n)
    target_link_libraries(${target} PUBLIC ${korvane_layer_${layer}_needs})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${korvane_layer_targets})
  endif()
  set(korvane_layer_targets ${korvane_layer_targets} ${target})
endforeach()

# What the libraries are built from, for tools/check_layers.py to compare
# with its own reading of core/layers.txt.
set(korvane_layer_map_file ${korvane_layer_roots}/layer_map.txt)
set(korvane_layer_map_file ${korvane_layer_map_file} PARENT_SCOPE)
file(CONFIGURE OUTPUT ${korvane_layer_map_file} CONTENT "${korvane_layer_map}")

# Per compiled layer: its include directories, its first header and the
# first header of the next layer up that has one.
set(higher ${korvane_layers})
foreach(layer IN LISTS korvane_layers)
  list(POP_FRONT higher)
  file(GLOB_RECURSE own RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.h)
  get_target_property(type korvane_${layer} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY" OR NOT own)
    continue()
  endif()
  list(SORT own)
  list(GET own 0 own)
  set(above "")
  foreach(higher_layer IN LISTS higher)
    file(GLOB_RECURSE headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${higher_layer}/*.h)
    if(headers)
      list(SORT headers)
      list(GET headers 0 above)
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
