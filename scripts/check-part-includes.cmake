# Proves that the build keeps the host's arrows one-way. For each case "PART HEADER", a copy of
# one of PART's sources with `#include "HEADER"` added at its top is compiled with that
# source's own command from the build tree's compile_commands.json, and must fail with HEADER
# not found. Then: no host source reaches out of its folder with a relative include, and
# README's table of the parts is what the build's targets link (LINKS, written at configure).
#   -DBUILD_DIR=  the build tree   -DSOURCE_DIR=  the source tree   -DWORK_DIR=  scratch folder
#   -DPARTS=      the parts this build defines (folder names under host/)
#   -DLINKS=      the file of "folder target link..." lines; empty: README is not checked
cmake_policy(SET CMP0057 NEW)  # IN_LIST
set(cases
  "platform host/world/world.h"
  "physics host/world/world.h"
  "physics host/base/files.h"
  "base host/world/world.h"
  "base host/physics/body.h"
  "world host/interface/call.h"
  "interface host/run/command_line.h"
  "view host/run/command_line.h"
  "validate host/run/command_line.h"
  "campaign host/report/report.h"
  "report host/run/command_line.h"
  "run host/interface/call.h")

file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The first compile command of a source in host/<part>/: its file, folder and arguments.
function(part_command part)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
    if(relative MATCHES "^host/${part}/[^/]+\\.cpp$")
      string(JSON command GET "${commands}" ${i} command)
      string(JSON directory GET "${commands}" ${i} directory)
      separate_arguments(arguments UNIX_COMMAND "${command}")
      set(source ${file} PARENT_SCOPE)
      set(directory ${directory} PARENT_SCOPE)
      set(arguments ${arguments} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no compile command for a source of host/${part} in ${BUILD_DIR}")
endfunction()

set(failures "")
set(checked 0)
foreach(case ${cases})
  separate_arguments(case)
  list(GET case 0 part)
  list(GET case 1 header)
  if(NOT part IN_LIST PARTS)
    continue()  # a part this build does not have (the outputs on Windows)
  endif()
  if(NOT EXISTS ${SOURCE_DIR}/${header})
    message(FATAL_ERROR "case \"${part} ${header}\": ${header} is not a header of the tree")
  endif()
  part_command(${part})
  get_filename_component(name ${source} NAME)
  set(copy ${WORK_DIR}/${part}/${name})
  file(READ ${source} text)
  file(WRITE ${copy} "#include \"${header}\"\n${text}")
  # The copy in the source's place, its object and dependency file in the scratch folder.
  set(command "")
  set(next "")
  foreach(argument ${arguments})
    if(next STREQUAL "-o" OR next STREQUAL "-MF")
      set(argument ${WORK_DIR}/${part}/out${next})
    elseif(argument STREQUAL source)
      set(argument ${copy})
    endif()
    list(APPEND command ${argument})
    set(next ${argument})
  endforeach()
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${directory}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "([][.+*?^$()|\\\\])" "\\\\\\1" pattern ${header})
  if(result EQUAL 0)
    string(APPEND failures "\n  host/${part} may include ${header}: the copy of ${name} built")
  elseif(NOT output MATCHES "${pattern}: No such file|'${pattern}' file not found")
    string(APPEND failures "\n  host/${part} with ${header}: failed, but not for the include:\n${output}")
  else()
    string(REGEX MATCH "[^\n]*${pattern}[^\n]*" error "${output}")
    message(STATUS "host/${part} may not include ${header}: ${error}")
    math(EXPR checked "${checked} + 1")
  endif()
endforeach()

# A relative include ("../world/world.h") would find a header past the include paths.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/host/*.cpp ${SOURCE_DIR}/host/*.h)
foreach(source ${sources})
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\.")
  foreach(line ${lines})
    string(APPEND failures "\n  ${source}: a relative include climbs out of its folder: ${line}")
  endforeach()
endforeach()

# README's row of each part: | host/<folder> | <target> | <links, comma-separated> |
set(parts "")
if(LINKS)
  file(READ ${SOURCE_DIR}/README.md readme)
  file(STRINGS ${LINKS} parts)
endif()
foreach(line ${parts})
  separate_arguments(line)
  list(POP_FRONT line folder target)
  list(JOIN line ", " links)
  set(row "| `host/${folder}` | `${target}` | ${links} |")
  string(FIND "${readme}" "${row}\n" at)
  if(at EQUAL -1)
    string(APPEND failures "\n  README.md lacks the row of what the build links:\n    ${row}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "the host's parts see more than they link:${failures}")
endif()
message(STATUS "${checked} back-includes fail to build")
