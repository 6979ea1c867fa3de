# Renders of 10 s and of 600 s through semhost apply (a WAV output and a plot) must hold about the
# same memory at their peak: a render streams, so its memory does not grow with its length.
#   PEAK      the peak_memory helper
#   RUN       the semhost command, arguments separated by "|"
#   MODULE    the module to render through
#   WORK_DIR  emptied; the renders run there
#   MOST_KIB  the largest difference allowed, in KiB
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
string(REPLACE "|" ";" command "${RUN}")
foreach(seconds 10 600)
  execute_process(
    COMMAND "${PEAK}" ${command} apply "${MODULE}" --audio Input=sine:440 --audio Next=clock:100
            --seconds ${seconds} -o /dev/null --plot plot_${seconds}.svg --quiet
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE kib ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${seconds} s render failed (${status}): ${err}")
  endif()
  set(peak_${seconds} ${kib})
endforeach()
math(EXPR growth "${peak_600} - ${peak_10}")
message(STATUS "peak memory: ${peak_10} KiB for 10 s, ${peak_600} KiB for 600 s")
if(growth GREATER MOST_KIB)
  message(FATAL_ERROR "a 600 s render holds ${growth} KiB more at its peak than a 10 s one "
                      "(${peak_10} KiB): more than ${MOST_KIB} KiB")
endif()
