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
#   MASK_ADDRESSES (optional) compare WRITTEN_FILE as text with every address (0x and hex
#                  digits) in it written ADDRESS, as WRITTEN_EXPECTED has them
#   KEEP_FILE      (optional) a file made in WORK_DIR before the run, holding "old contents\n",
#                  that must hold exactly that afterwards; no other file may appear next to it
#   KEEP_FILES     (optional) the same for several files, "|"-separated, in folders of WORK_DIR
#                  made for them
#   MAKE_FILES     (optional) files made like KEEP_FILES that the run may change or remove
#   MAKE_DIRS      (optional) folders made in WORK_DIR before the run, "|"-separated
#   ONLY_FILES     (optional, may be empty) the files the run must leave, "|"-separated, besides
#                  the kept ones: each must exist, and no other file may be in WORK_DIR
#   GONE_FILES     (optional) files that must not exist after the run, "|"-separated
#   TRUNCATED_COPY (optional) "SOURCE|BYTES|NAME": the first BYTES bytes of SOURCE as NAME
#   SIGNAL, SIGNAL_AFTER  (optional) the signal (INT, TERM) sent SIGNAL_AFTER seconds in; semhost
#                  must end within a second of it (else it is killed: status 137). KILL goes to
#                  semhost alone, not to the processes it started, which must end with it
#   MAKE_FIFOS     (optional) FIFOs made in WORK_DIR before the run, "|"-separated (no reader)
#   MAKE_LINKS     (optional) symbolic links made before the run, "LINK>TARGET|..."
#   DEVICE_NODE    (optional) a character device (the null device's numbers) made in WORK_DIR
#                  before the run, which must still be one afterwards; the test is skipped
#                  ("SKIPPED:") where no device node can be made (not root)
#   STDERR_MATCH_ALSO  (optional) a second expression standard error must match
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(KEEP_FILE)
  set(KEEP_FILES "${KEEP_FILE}")
  set(ONLY_FILES "")
endif()
foreach(list KEEP_FILES MAKE_FILES MAKE_DIRS ONLY_FILES GONE_FILES MAKE_FIFOS MAKE_LINKS)
  if(DEFINED ${list})
    string(REPLACE "|" ";" ${list} "${${list}}")
  endif()
endforeach()
foreach(dir IN LISTS MAKE_DIRS)
  file(MAKE_DIRECTORY "${WORK_DIR}/${dir}")
endforeach()
foreach(made IN LISTS KEEP_FILES MAKE_FILES)
  file(WRITE "${WORK_DIR}/${made}" "old contents\n")
endforeach()
foreach(fifo IN LISTS MAKE_FIFOS)
  execute_process(COMMAND mkfifo "${WORK_DIR}/${fifo}" COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND KEEP_UNCHECKED "${fifo}")
endforeach()
foreach(link IN LISTS MAKE_LINKS)
  string(REPLACE ">" ";" link "${link}")
  list(GET link 0 name)
  list(GET link 1 target)
  file(CREATE_LINK "${target}" "${WORK_DIR}/${name}" SYMBOLIC)
  list(APPEND KEEP_UNCHECKED "${name}")
endforeach()
if(DEVICE_NODE)
  execute_process(COMMAND mknod "${WORK_DIR}/${DEVICE_NODE}" c 1 3 RESULT_VARIABLE made
                  ERROR_QUIET)
  if(NOT made EQUAL 0)
    message("SKIPPED: no device node can be made here")
    return()
  endif()
  list(APPEND KEEP_UNCHECKED "${DEVICE_NODE}")
endif()
if(TRUNCATED_COPY)
  string(REPLACE "|" ";" copy "${TRUNCATED_COPY}")
  list(GET copy 0 source)
  list(GET copy 1 bytes)
  list(GET copy 2 name)
  execute_process(COMMAND head -c ${bytes} "${source}" OUTPUT_FILE "${WORK_DIR}/${name}"
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND KEEP_UNCHECKED "${name}")
endif()
string(REPLACE "|" ";" command "${RUN}")
if(SIGNAL)
  # timeout passes the command's own exit status on (--preserve-status).
  list(PREPEND command timeout --preserve-status -k 1 -s ${SIGNAL} ${SIGNAL_AFTER})
  if(SIGNAL STREQUAL KILL)
    list(INSERT command 1 --foreground)
  endif()
endif()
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
foreach(check STDERR_MATCH STDERR_MATCH_ALSO)
  if(DEFINED ${check} AND NOT err MATCHES "${${check}}")
    string(APPEND problems "standard error does not match \"${${check}}\"\n")
  endif()
endforeach()
if(DEFINED STDERR_LINES)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL STDERR_LINES)
    string(APPEND problems "standard error has ${lines} lines, expected ${STDERR_LINES}\n")
  endif()
endif()
if(WRITTEN_FILE AND MASK_ADDRESSES)
  file(READ "${WORK_DIR}/${WRITTEN_FILE}" written)
  string(REGEX REPLACE "0x[0-9a-fA-F]+" "ADDRESS" written "${written}")
  file(READ "${WRITTEN_EXPECTED}" expected)
  if(NOT written STREQUAL expected)
    file(WRITE "${WORK_DIR}/${WRITTEN_FILE}.masked" "${written}")
    string(APPEND problems "${WORK_DIR}/${WRITTEN_FILE}.masked differs from ${WRITTEN_EXPECTED}\n")
  endif()
elseif(WRITTEN_FILE)
  file(SHA256 "${WORK_DIR}/${WRITTEN_FILE}" written)
  file(SHA256 "${WRITTEN_EXPECTED}" expected)
  if(NOT written STREQUAL expected)
    string(APPEND problems "${WORK_DIR}/${WRITTEN_FILE} differs from ${WRITTEN_EXPECTED}\n")
  endif()
endif()
foreach(kept IN LISTS KEEP_FILES)
  if(NOT EXISTS "${WORK_DIR}/${kept}")
    string(APPEND problems "${kept} is gone\n")
    continue()
  endif()
  file(READ "${WORK_DIR}/${kept}" contents)
  if(NOT contents STREQUAL "old contents\n")
    string(APPEND problems "${kept} was changed\n")
  endif()
endforeach()
if(DEVICE_NODE)
  execute_process(COMMAND test -c "${WORK_DIR}/${DEVICE_NODE}" RESULT_VARIABLE device)
  if(NOT device EQUAL 0)
    string(APPEND problems "the device node ${DEVICE_NODE} is gone\n")
  endif()
endif()
foreach(gone IN LISTS GONE_FILES)
  if(EXISTS "${WORK_DIR}/${gone}")
    string(APPEND problems "${gone} is still there\n")
  endif()
endforeach()
if(DEFINED ONLY_FILES)
  foreach(wanted IN LISTS ONLY_FILES)
    if(NOT EXISTS "${WORK_DIR}/${wanted}")
      string(APPEND problems "${wanted} was not written\n")
    endif()
  endforeach()
  file(GLOB_RECURSE left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
  foreach(expected IN LISTS KEEP_FILES ONLY_FILES KEEP_UNCHECKED MAKE_FILES)
    list(REMOVE_ITEM left "${expected}")
  endforeach()
  if(left)
    string(APPEND problems "the run left other files: ${left}\n")
  endif()
endif()
if(problems)
  message(FATAL_ERROR "${problems}--- stdout:\n${out}--- stderr:\n${err}")
endif()
