# Warnings are errors on every target of the project.
function(vornel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
