# Runs the 32-bit test programs under qemu-user as x86 CPUs of older generations, as tests of their
# own (the linux-x86 preset). qemu stops at the first instruction the CPU model lacks, so each
# run shows that the engine's path for that CPU runs there and that nothing wider leaks into it.
# The models and the widest engine path each must run: Opteron_G1 without SSE3 (the plain model
# advertises it), SSE2 only; Nehalem, SSSE3 with POPCNT (Conroe lacks POPCNT); Haswell-noTSX,
# AVX2. -syscall,-lm drop the 64-bit features that 32-bit user-mode qemu warns about.
set(VORNEL_EMULATED_CPUS "Opteron_G1,-sse3,-syscall,-lm" "Nehalem,-syscall,-lm"
                         "Haswell-noTSX,-syscall,-lm")
set(VORNEL_EMULATED_CPU_PATHS sse2 ssse3 avx2)

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  find_program(VORNEL_QEMU_I386 qemu-i386 REQUIRED)
endif()

# vornel_emulated_cpu_tests(NAME target [ARGS...]): a test NAME_on_<model> for each model that runs
# `target` on it, with VORNEL_TEST_WIDEST_PATH naming the widest path the model must run.
function(vornel_emulated_cpu_tests name target)
  if(NOT VORNEL_QEMU_I386)
    return()
  endif()
  foreach(cpu path IN ZIP_LISTS VORNEL_EMULATED_CPUS VORNEL_EMULATED_CPU_PATHS)
    string(REGEX REPLACE ",.*" "" model "${cpu}")
    add_test(NAME ${name}_on_${model}
             COMMAND ${VORNEL_QEMU_I386} -cpu ${cpu} $<TARGET_FILE:${target}> ${ARGN})
    set_tests_properties(${name}_on_${model} PROPERTIES ENVIRONMENT VORNEL_TEST_WIDEST_PATH=${path})
  endforeach()
endfunction()
