# One static library a folder of engine/ and src/, linked as tools/layers.txt allows, and one
# link check a folder: a program that takes every object of the folder's library but only the
# libraries of the folders it may use, so a call into a folder the table forbids fails to link.

# Reads the table: LAYER_FOLDERS in order, LAYER_DEPS_<folder> the folders each may use.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/layers.txt _layer_lines)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/layers.txt)
set(LAYER_FOLDERS)
foreach(_line IN LISTS _layer_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _words "${_line}")
  list(POP_FRONT _words _folder)
  list(REMOVE_ITEM _words "-")
  list(APPEND LAYER_FOLDERS ${_folder})
  set(LAYER_DEPS_${_folder} ${_words})
endforeach()

# engine/core -> petalune_engine_core, src/board -> petalune_board.
function(layer_target folder out)
  string(REGEX REPLACE "^src/" "" name "${folder}")
  string(REPLACE "/" "_" name "${name}")
  set(${out} petalune_${name} PARENT_SCOPE)
endfunction()

# The library targets a folder may link: "engine" and "src" stand for all of their folders.
function(layer_link_targets folder out)
  set(targets)
  foreach(dep IN LISTS LAYER_DEPS_${folder})
    foreach(f IN LISTS LAYER_FOLDERS)
      if(f STREQUAL folder OR NOT f MATCHES "^(engine|src)/")
        continue()
      endif()
      if(f STREQUAL dep OR f MATCHES "^${dep}/")
        layer_target(${f} t)
        list(APPEND targets ${t})
      endif()
    endforeach()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A program made of `objects_target` whole plus what `folder` may link: it links only when
# nothing in those objects calls a folder the table does not allow.
function(layer_link_check name folder objects_target)
  set(main ${CMAKE_BINARY_DIR}/generated/link_check_main.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "int main() { return 0; }\n")
  endif()
  add_executable(${name} ${main})
  layer_link_targets(${folder} deps)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${objects_target}>" ${deps})
  target_link_options(${name} PRIVATE -Wl,--strip-debug)
endfunction()

# The library of one folder (its *.cpp files, and those of its desktop/ or web/ folder: what
# differs between the desktop and the browser) and its link check (desktop only).
function(layer_library folder)
  layer_target(${folder} target)
  if(EMSCRIPTEN)
    set(platform web)
  else()
    set(platform desktop)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/${platform}/*.cpp)
  add_library(${target} STATIC ${sources})
  layer_link_targets(${folder} deps)
  target_link_libraries(${target} PUBLIC ${deps})
  if(NOT EMSCRIPTEN)
    layer_link_check(${target}_link_check ${folder} ${target})
  endif()
endfunction()
