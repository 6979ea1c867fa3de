# VORNEL_SANITIZERS: the sanitizers every target runs under, as a -fsanitize= list (the sanitize
# and fuzz presets set it), with every report fatal and frame pointers kept for their stacks.
set(VORNEL_SANITIZERS "" CACHE STRING "Sanitizers of every target, a -fsanitize= list (none when empty)")
if(VORNEL_SANITIZERS)
  set(VORNEL_SANITIZER_FLAGS -fsanitize=${VORNEL_SANITIZERS} -fno-sanitize-recover=all
                             -fno-omit-frame-pointer)
  add_compile_options(${VORNEL_SANITIZER_FLAGS})
  add_link_options(-fsanitize=${VORNEL_SANITIZERS})
  # g++ sees uses of uninitialized values in the sanitizers' own instrumentation.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
