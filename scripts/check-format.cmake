# Fails when a C++ source or header of the tree differs from what clang-format makes of it.
# Every folder counts but build trees (any folder holding a CMakeCache.txt), node_modules and
# the git folder.
cmake_policy(SET CMP0009 NEW)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.cc ${SOURCE_DIR}/*.cxx ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp)
file(GLOB_RECURSE caches RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/CMakeCache.txt)
set(skipped "(^|/)(node_modules|\\.git)/")
foreach(cache ${caches})
  get_filename_component(tree ${cache} DIRECTORY)
  string(REGEX REPLACE "([][.+*?^$()|\\\\])" "\\\\\\1" tree ${tree})
  string(APPEND skipped "|^${tree}/")
endforeach()
list(FILTER sources EXCLUDE REGEX "${skipped}")
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "sources not laid out by .clang-format:\n${errors}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources follow .clang-format")
