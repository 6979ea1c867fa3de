# Renders a ramp clocked into a queue of length LENGTH with semhost apply --csv and checks every
# output sample against the delayed sequence: at the k-th rising edge of "Next" (from 0), the
# output becomes the input seen at edge k - (LENGTH - 1), or 0 while the queue still holds its
# initial zeros, and it holds that value until the next edge. Values are compared as the exact
# text the CSV gives them.
#   RUN       the semhost command (emulator first), arguments separated by "|"
#   MODULE    the module to render through
#   WORK_DIR  emptied; the render runs and writes there
#   LENGTH, BLOCK, CLOCK_HZ  the queue length, the block size and the clock's rate
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(rate 1000)
string(REPLACE "|" ";" command "${RUN}")
execute_process(
  COMMAND ${command} apply "${MODULE}" --audio Input=ramp --audio Next=clock:${CLOCK_HZ}
          --set "Use File?=No" --set "Queue Length=${LENGTH}" --rate ${rate} --seconds 1
          --block ${BLOCK} --csv -o render.csv --data-dir "${WORK_DIR}"
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "semhost apply failed (${status}): ${err}")
endif()

file(STRINGS "${WORK_DIR}/render.csv" rows)
list(POP_FRONT rows header)
if(NOT header STREQUAL "sample,Input,Next,Output")
  message(FATAL_ERROR "unexpected CSV header: ${header}")
endif()
list(LENGTH rows count)
if(NOT count EQUAL rate)
  message(FATAL_ERROR "${count} rows for 1 s at ${rate} Hz")
endif()

set(edgeInputs "")
set(expected 0)
set(lastNext 0)
set(edges 0)
set(nonZero 0)
math(EXPR delay "${LENGTH} - 1")
foreach(row IN LISTS rows)
  string(REPLACE "," ";" fields "${row}")
  list(GET fields 0 sample)
  list(GET fields 1 input)
  list(GET fields 2 next)
  list(GET fields 3 output)
  if(NOT next STREQUAL "0" AND lastNext STREQUAL "0")
    list(APPEND edgeInputs "${input}")
    if(edges GREATER_EQUAL delay)
      math(EXPR from "${edges} - ${delay}")
      list(GET edgeInputs ${from} expected)
    endif()
    math(EXPR edges "${edges} + 1")
  endif()
  set(lastNext "${next}")
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "sample ${sample}: Output is ${output}, expected ${expected} "
                        "(edge ${edges}, queue length ${LENGTH})")
  endif()
  if(NOT output STREQUAL "0")
    math(EXPR nonZero "${nonZero} + 1")
  endif()
endforeach()
if(NOT edges EQUAL CLOCK_HZ OR nonZero EQUAL 0)
  message(FATAL_ERROR "${edges} edges and ${nonZero} non-zero outputs: the render shows no delay")
endif()
