# Fails when a C++ source or header differs from what clang-format makes of it.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/frame/*.cpp ${SOURCE_DIR}/frame/*.h ${SOURCE_DIR}/host/*.cpp ${SOURCE_DIR}/host/*.h
  ${SOURCE_DIR}/probes/*.cpp ${SOURCE_DIR}/probes/*.h ${SOURCE_DIR}/sample_return/*.cpp
  ${SOURCE_DIR}/impactor/*.cpp ${SOURCE_DIR}/launch_pad/*.cpp ${SOURCE_DIR}/launch_pad/*.h
  ${SOURCE_DIR}/comets/*.cpp ${SOURCE_DIR}/comets/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/fuzz/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "sources not laid out by .clang-format:\n${errors}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources follow .clang-format")
