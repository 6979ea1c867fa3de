# Runs a test program under valgrind memcheck as a test of its own: any definite or indirect
# leak, invalid read or write, or use of uninitialised memory fails it. Only for builds without
# sanitizers (valgrind cannot run them); the native preset turns it on.
option(VORNEL_MEMCHECK "Add valgrind memcheck runs of the test programs" OFF)

if(VORNEL_MEMCHECK)
  find_program(VORNEL_VALGRIND valgrind REQUIRED)
endif()

# vornel_memcheck_test(NAME target [ARGS...]): a test NAME that runs `target` under memcheck.
function(vornel_memcheck_test name target)
  if(NOT VORNEL_MEMCHECK)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${VORNEL_VALGRIND} --error-exitcode=1 --leak-check=full
                   --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
                   --track-origins=yes --quiet $<TARGET_FILE:${target}> ${ARGN})
endfunction()
