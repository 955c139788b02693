# Runs the program given as PROGRAM and checks each rule of the strict entry
# point against its log and exit code.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(log "${out}${err}")
set(expected
  "FAIL!  : quick_test_check::Strict::test_aWarningFails\\(\\) Received a warning that resulted in a failure"
  "PASS   : quick_test_check::Strict::test_anExpectedWarningPasses\\(\\)"
  "FAIL!  : quick_test_check::Strict::test_aCriticalFails\\(\\)"
  "PASS   : quick_test_check::Strict::test_aCleanTestPasses\\(\\)"
  "FAIL: 1 warning\\(s\\) outside the test functions")
foreach(pattern IN LISTS expected)
  if(NOT log MATCHES "${pattern}")
    message(FATAL_ERROR "Missing from the log: ${pattern}\n${log}")
  endif()
endforeach()
if(rc EQUAL 0)
  message(FATAL_ERROR "The program passed despite its failures\n${log}")
endif()
