# Runs semhost validate with both reports in a fresh directory and checks what it said.
#   RUN        the command line up to and without the reports, arguments separated by "|"
#   WORK_DIR   emptied and made before the run; the command runs there
#   STATUS     the exit status expected
#   VERDICT, CHECK, REASON  the line "VERDICT  CHECK: ..." whose reason matches the regular
#              expression REASON must be printed, and both reports must give CHECK that verdict
#   SUMMARY    (optional) a regular expression the summary line must match
#   STDOUT_MATCH, STDOUT_ABSENT  (optional) regular expressions standard output must and must
#              not match
#   MODULE_TYPE (optional) the module type whose CHECK has VERDICT in both reports (else the
#              first CHECK reported)
#   RESULTS    (optional) the number of results the JSON report must hold
#   CALL_TIMEOUT_MS (optional) the call limit the JSON report must give
# Whatever the checks did, the run must end with the summary line and leave both reports, the
# JSON one counting what the summary line counts.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
string(REPLACE "|" ";" command "${RUN}")
execute_process(COMMAND ${command} --report report.json --junit report.xml
                WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(problems "")
if(NOT status STREQUAL STATUS)
  string(APPEND problems "exit status ${status}, expected ${STATUS}\n")
endif()
string(REGEX REPLACE "\r\n" "\n" out "${out}")
if(NOT out MATCHES "\n${VERDICT}  ${CHECK}: ${REASON}")
  string(APPEND problems "no line \"${VERDICT}  ${CHECK}: ${REASON}\"\n")
endif()
set(counts "([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped, ([0-9]+) warnings")
if(out MATCHES "\n(${counts})\n$")
  set(summary "${CMAKE_MATCH_1}")
  set(counted "${CMAKE_MATCH_2};${CMAKE_MATCH_3};${CMAKE_MATCH_4};${CMAKE_MATCH_5}")
  if(DEFINED SUMMARY AND NOT summary MATCHES "${SUMMARY}")
    string(APPEND problems "the summary \"${summary}\" does not match \"${SUMMARY}\"\n")
  endif()
else()
  string(APPEND problems "standard output does not end with the summary line\n")
endif()
if(DEFINED STDOUT_MATCH AND NOT out MATCHES "${STDOUT_MATCH}")
  string(APPEND problems "standard output does not match \"${STDOUT_MATCH}\"\n")
endif()
if(DEFINED STDOUT_ABSENT AND out MATCHES "${STDOUT_ABSENT}")
  string(APPEND problems "standard output matches \"${STDOUT_ABSENT}\"\n")
endif()

# The JSON report: the check's verdict, and the summary's counts.
string(TOLOWER "${VERDICT}" result)
if(EXISTS "${WORK_DIR}/report.json")
  file(READ "${WORK_DIR}/report.json" json)
  string(JSON checks LENGTH "${json}" checks)
  set(found "")
  math(EXPR last "${checks} - 1")
  string(JSON call_limit GET "${json}" callTimeoutMs)
  if(DEFINED CALL_TIMEOUT_MS AND NOT call_limit EQUAL CALL_TIMEOUT_MS)
    string(APPEND problems "report.json gives callTimeoutMs ${call_limit}, expected ${CALL_TIMEOUT_MS}\n")
  endif()
  if(DEFINED RESULTS AND NOT checks EQUAL RESULTS)
    string(APPEND problems "report.json holds ${checks} results, expected ${RESULTS}\n")
  endif()
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" checks ${i} name)
    string(JSON type GET "${json}" checks ${i} moduleType)
    if(name STREQUAL CHECK AND (NOT DEFINED MODULE_TYPE OR type STREQUAL MODULE_TYPE))
      string(JSON found GET "${json}" checks ${i} result)
      break()
    endif()
  endforeach()
  if(NOT found STREQUAL result)
    string(APPEND problems "report.json gives ${CHECK} \"${found}\", expected \"${result}\"\n")
  endif()
  set(reported "")
  foreach(key passed failed skipped warnings)
    string(JSON n GET "${json}" summary ${key})
    list(APPEND reported ${n})
  endforeach()
  if(DEFINED counted AND NOT reported STREQUAL counted)
    string(APPEND problems "report.json counts ${reported}, the summary line ${counted}\n")
  endif()
else()
  string(APPEND problems "no report.json\n")
endif()

# The JUnit report: the check's test case, a failure, skipped or warning inside it.
if(EXISTS "${WORK_DIR}/report.xml")
  file(READ "${WORK_DIR}/report.xml" xml)
  set(inside_PASS "/>")
  set(inside_FAIL ">\n *<failure message=")
  set(inside_SKIP ">\n *<skipped message=")
  set(inside_WARN ">\n *<system-out>WARN: ")
  set(class "[^\"]*")
  if(DEFINED MODULE_TYPE)
    set(class "semhost\\.validate\\.module${MODULE_TYPE}")
  endif()
  if(NOT xml MATCHES "<testcase classname=\"${class}\" name=\"${CHECK}\" time=\"[0-9.]+\"${inside_${VERDICT}}")
    string(APPEND problems "report.xml has no ${VERDICT} test case ${CHECK}\n")
  endif()
else()
  string(APPEND problems "no report.xml\n")
endif()

if(problems)
  message(FATAL_ERROR "${problems}--- stdout:\n${out}--- stderr:\n${err}")
endif()
