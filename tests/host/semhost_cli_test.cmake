# Runs one semhost command line in a fresh directory and checks what it did.
#   RUN            the command line, arguments separated by "|" (the emulator first, if any)
#   WORK_DIR       emptied and made before the run; the command runs there
#   STATUS         the exit status expected
#   STDOUT_FILE    (optional) a file whose text standard output must equal exactly
#   ABOUT_FILE     (optional) the module's about text, put in STDOUT_FILE's place of "@ABOUT@"
#                  as semhost info shows it: lines indented by two spaces with tabs as four, or
#                  (in quotes, in a JSON golden) as a JSON string
#   STDOUT_MATCH, STDOUT_MATCH_ALSO, STDERR_MATCH  (optional) regular expressions to match
#   STDERR_LINES   (optional) the number of lines standard error must have
#   WRITTEN_FILE, WRITTEN_EXPECTED  (optional) a file the run writes in WORK_DIR, and a file
#                  whose bytes it must equal
#   KEEP_FILE      (optional) a file made in WORK_DIR before the run, holding "old contents\n",
#                  that must hold exactly that afterwards; no other file may appear next to it
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(KEEP_FILE)
  file(WRITE "${WORK_DIR}/${KEEP_FILE}" "old contents\n")
endif()
string(REPLACE "|" ";" command "${RUN}")
execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(problems "")
if(NOT status STREQUAL STATUS)
  string(APPEND problems "exit status ${status}, expected ${STATUS}\n")
endif()
if(STDOUT_FILE)
  file(READ "${STDOUT_FILE}" expected)
  if(ABOUT_FILE)
    file(READ "${ABOUT_FILE}" about)
    string(REPLACE "\t" "    " shown "${about}")
    string(REGEX REPLACE "([^\n]+)" "  \\1" shown "${shown}")
    string(REPLACE "@ABOUT@\n" "${shown}" expected "${expected}")
    string(REPLACE "\\" "\\\\" quoted "${about}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "\n" "\\n" quoted "${quoted}")
    string(REPLACE "\t" "\\t" quoted "${quoted}")
    string(REPLACE "\"@ABOUT@\"" "\"${quoted}\"" expected "${expected}")
  endif()
  if(NOT out STREQUAL expected)
    file(WRITE "${WORK_DIR}/stdout.actual" "${out}")
    string(APPEND problems "standard output differs from ${STDOUT_FILE}: "
                           "diff it with ${WORK_DIR}/stdout.actual\n")
  endif()
endif()
foreach(check STDOUT_MATCH STDOUT_MATCH_ALSO)
  if(DEFINED ${check} AND NOT out MATCHES "${${check}}")
    string(APPEND problems "standard output does not match \"${${check}}\"\n")
  endif()
endforeach()
if(DEFINED STDERR_MATCH AND NOT err MATCHES "${STDERR_MATCH}")
  string(APPEND problems "standard error does not match \"${STDERR_MATCH}\"\n")
endif()
if(DEFINED STDERR_LINES)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL STDERR_LINES)
    string(APPEND problems "standard error has ${lines} lines, expected ${STDERR_LINES}\n")
  endif()
endif()
if(WRITTEN_FILE)
  file(SHA256 "${WORK_DIR}/${WRITTEN_FILE}" written)
  file(SHA256 "${WRITTEN_EXPECTED}" expected)
  if(NOT written STREQUAL expected)
    string(APPEND problems "${WORK_DIR}/${WRITTEN_FILE} differs from ${WRITTEN_EXPECTED}\n")
  endif()
endif()
if(KEEP_FILE)
  file(READ "${WORK_DIR}/${KEEP_FILE}" kept)
  if(NOT kept STREQUAL "old contents\n")
    string(APPEND problems "${KEEP_FILE} was changed\n")
  endif()
  file(GLOB left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
  list(REMOVE_ITEM left "${KEEP_FILE}")
  if(left)
    string(APPEND problems "the failed run left files behind: ${left}\n")
  endif()
endif()
if(problems)
  message(FATAL_ERROR "${problems}--- stdout:\n${out}--- stderr:\n${err}")
endif()
