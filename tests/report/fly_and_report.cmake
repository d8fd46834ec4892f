# Flies the report's campaign into a fresh folder and writes its report:
#   cmake -DVESSELHOST=... -DCAMPAIGN=file.toml -DFOLDER=dir -P fly_and_report.cmake
file(REMOVE_RECURSE ${FOLDER})
foreach(step "run;${CAMPAIGN};--output;${FOLDER}" "report;${FOLDER}")
  execute_process(COMMAND ${VESSELHOST} campaign ${step} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vesselhost campaign ${step}: exit status ${status}")
  endif()
endforeach()
