# semhost as a user runs it, one row per behaviour: the command line, the exit status, the one line
# on standard error, and the files that must exist or stay unchanged byte for byte. Each row is a
# semhost_cli_test (see semhost_cli_test.cmake for what a row can check); rows that need a sound
# file or a signal are left out of the builds that lack them.

# --- apply: how a render starts, changes pins and treats data files

# --- apply: outputs, inputs, streaming and interruption

# --- loading modules

# Errors a user can act on: one line on standard error, status 2, no file touched or left.
set(render_args apply ${module} --seconds 0.1 --force -o old.wav)
set(error_settings -DSTDERR_LINES=1 -DKEEP_FILE=old.wav)
semhost_cli_test(semhost_error_unknown_audio_pin STATUS 2 ARGS ${render_args} --audio Inptu=ramp
  SETTINGS ${error_settings}
           "-DSTDERR_MATCH=no audio input pin \"Inptu\"; its audio input pins are \"Input\", \"Next\"")
semhost_cli_test(semhost_error_unknown_pin STATUS 2 ARGS ${render_args} --set Lenght=3
  SETTINGS ${error_settings}
           "-DSTDERR_MATCH=its settable pins are \"File Name\", \"Clear\", \"Queue Length\", \"Use File\\?\"")
semhost_cli_test(semhost_error_unknown_choice STATUS 2 ARGS ${render_args} "--set=Use File?=Maybe"
  SETTINGS ${error_settings} "-DSTDERR_MATCH=no choice \"Maybe\"; its choices are \"No\", \"Yes\"")
semhost_cli_test(semhost_error_not_a_number STATUS 2 ARGS ${render_args} "--set=Queue Length=four"
  SETTINGS ${error_settings} "-DSTDERR_MATCH=takes a number, not \"four\"")
semhost_cli_test(semhost_error_missing_sound_file STATUS 2 ARGS ${render_args} --audio Input=gone.wav
  SETTINGS ${error_settings} "-DSTDERR_MATCH=gone.wav")
semhost_cli_test(semhost_error_existing_output STATUS 2
  ARGS apply ${module} --seconds 0.1 -o old.wav --plot new.svg
  SETTINGS ${error_settings} "-DSTDERR_MATCH=old.wav exists already; give --force")
semhost_cli_test(semhost_error_not_loadable STATUS 2 ARGS info ${golden}/info_module.txt
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: ")
semhost_cli_test(semhost_error_no_exports STATUS 2 ARGS info $<TARGET_FILE:no_exports_module>
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=lacks getModuleProperties or makeModule")
