# The two lists of layers, core/layers.txt and apps/desktop/native/layers.txt:
# one folder per line, bottom to top, the folder's name as the first word;
# '#' starts a comment. tools/check_layers.py reads both the same way.

# Sets `out_folders` to the folders of `file`, bottom to top, and
# `out_lines` to their lines without comments (for words after the folder).
# Reconfigures when the file changes.
function(korvane_read_layers file out_folders out_lines)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^[^#]*[^ \t#]")
  set(folders)
  set(kept)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    string(REGEX MATCH "^[^ \t]+" folder "${line}")
    list(APPEND folders ${folder})
    list(APPEND kept "${line}")
  endforeach()
  set(${out_folders} ${folders} PARENT_SCOPE)
  set(${out_lines} ${kept} PARENT_SCOPE)
endfunction()

# Code sits in a layer's folder or in one of `others`: a source file
# anywhere else under `root` would be built into nothing, so it stops the
# configuration. `shown` is how messages name `root` and `layers_file`.
function(korvane_require_layer_folders root shown layers_file folders others)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.cpp ${root}/*.h)
  foreach(file IN LISTS sources)
    string(REGEX REPLACE "/.*$" "" folder "${file}")
    if(NOT folder IN_LIST folders AND NOT folder IN_LIST others)
      message(FATAL_ERROR "${shown}/${file}: not in the folder of a layer of ${layers_file}")
    endif()
  endforeach()
endfunction()
