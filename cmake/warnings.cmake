# The warnings every target of the project is built with; the presets make them errors
# (CMAKE_COMPILE_WARNING_AS_ERROR).
function(vornel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
