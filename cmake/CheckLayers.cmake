# Checks that every include between our folders points down the layers:
#
#   core/                varnek_core: the sensor link and the files (no widgets)
#   toolkit/             varnek_toolkit: our layer over Qt Widgets and QCustomPlot
#   app/<subsystem>/     the subsystems: their panels and operations
#   app/*                the composition root: App, main panel, navigation, start-up
#   main.cpp             the program
#
# A file may include its own layer and any layer below. A subsystem may also include the
# other subsystems' headers (they sit on one floor) and app/App.h, the shared application
# context; nothing else of the composition root. tools/cli/ is built on the core alone.
# Lists every include that breaks the rule, with file and line, and fails when there is one.
#
#   cmake -DROOT=<source tree> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayers.cmake")
endif()

# Layer of a path below src/: sets <out_level> (0..4) and <out_room> (the subsystem, or the
# layer's name).
function(layer_of path out_level out_room)
  if(path MATCHES "^core/")
    set(level 0)
    set(room core)
  elseif(path MATCHES "^toolkit/")
    set(level 1)
    set(room toolkit)
  elseif(path MATCHES "^app/([^/]+)/")
    set(level 2)
    set(room "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^app/")
    set(level 3)
    set(room "composition root")
  else()
    set(level 4)
    set(room program)
  endif()
  set(${out_level} ${level} PARENT_SCOPE)
  set(${out_room} ${room} PARENT_SCOPE)
endfunction()

set(names "core" "toolkit" "subsystem" "composition root" "program")
set(upward 0)
set(sideways 0)
set(checked 0)
file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
file(GLOB_RECURSE cli_sources RELATIVE ${ROOT} ${ROOT}/tools/cli/*.h ${ROOT}/tools/cli/*.cpp)
foreach(source IN LISTS sources cli_sources)
  if(source MATCHES "^tools/cli/")
    set(file ${ROOT}/${source})
    set(level 0)
    set(room "tools/cli")
  else()
    set(file ${ROOT}/src/${source})
    layer_of(${source} level room)
  endif()
  file(STRINGS ${file} lines)
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    if(NOT EXISTS ${ROOT}/src/${target})
      continue()  # not one of ours under src/ (a tool's own header, a Qt header)
    endif()
    math(EXPR checked "${checked} + 1")
    layer_of(${target} target_level target_room)
    if(target_level GREATER level AND NOT (level EQUAL 2 AND target STREQUAL "app/App.h"))
      list(GET names ${level} from)
      if(source MATCHES "^tools/cli/")
        set(from "tools/cli")
      endif()
      list(GET names ${target_level} to)
      message("${source}:${line_number} includes ${target} (${from} -> ${to}: upward)")
      math(EXPR upward "${upward} + 1")
    elseif(level EQUAL 2 AND target_level EQUAL 2 AND NOT room STREQUAL target_room)
      math(EXPR sideways "${sideways} + 1")
    endif()
  endforeach()
endforeach()

message("${checked} includes between our folders checked; ${upward} upward; "
        "${sideways} from one subsystem to another's header")
if(upward GREATER 0)
  message(FATAL_ERROR "${upward} includes point up the layers (listed above)")
endif()
