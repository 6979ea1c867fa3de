# Tests of semhost: its pieces (semhost_tests), and the tool itself run as a user runs it, on
# the module of this build (through the emulator when cross compiling).
add_subdirectory(broken_module)

add_executable(semhost_tests
  semhost_generators_test.cpp
  semhost_pin_values_test.cpp
  semhost_files_test.cpp
  semhost_plot_test.cpp
)
target_link_libraries(semhost_tests PRIVATE semhost_core GTest::gtest_main)
vornel_warnings(semhost_tests)
add_test(NAME semhost_tests COMMAND semhost_tests)

# The semhost command line for the test scripts: the emulator first, arguments joined by "|".
string(JOIN "|" semhost_run ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:semhost>)
set(semhost_scratch ${CMAKE_CURRENT_BINARY_DIR}/semhost_scratch)

# semhost_cli_test(NAME STATUS ARGS...; -DVAR=VALUE settings of the check after SETTINGS)
function(semhost_cli_test name)
  cmake_parse_arguments(PARSE_ARGV 1 t "" "STATUS" "ARGS;SETTINGS")
  string(JOIN "|" run ${semhost_run} ${t_ARGS})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} "-DRUN=${run}" -DWORK_DIR=${semhost_scratch}/${name}
                   -DSTATUS=${t_STATUS} ${t_SETTINGS}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/semhost_cli_test.cmake)
endfunction()

set(module $<TARGET_FILE:module>)
set(golden ${CMAKE_CURRENT_SOURCE_DIR}/golden)

semhost_cli_test(semhost_info STATUS 0 ARGS info ${module}
                 SETTINGS -DSTDOUT_FILE=${golden}/info_module.txt)
semhost_cli_test(semhost_info_json STATUS 0 ARGS info --json ${module}
                 SETTINGS -DSTDOUT_FILE=${golden}/info_module.json)

# Queue length, block size: one block per render, blocks that split the clock's pulses, length 1.
foreach(render "4;64" "3;7" "1;1000" "8;1")
  list(GET render 0 length)
  list(GET render 1 block)
  add_test(NAME semhost_apply_length${length}_block${block}
           COMMAND ${CMAKE_COMMAND} "-DRUN=${semhost_run}" -DMODULE=${module}
                   -DWORK_DIR=${semhost_scratch}/render_${length}_${block}
                   -DLENGTH=${length} -DBLOCK=${block} -DCLOCK_HZ=50
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/semhost_render_test.cmake)
endforeach()

# A 16-bit PCM sound file as input (Linux builds: libsndfile), its length setting the render's.
if(NOT WIN32)
  semhost_cli_test(semhost_apply_sound_file STATUS 0
    ARGS apply ${module} --audio Input=${golden}/ramp8_pcm16.wav --audio Next=clock:4 --rate 8
         "--set=Use File?=No" "--set=Queue Length=2" --csv -o out.csv
    SETTINGS -DWRITTEN_FILE=out.csv -DWRITTEN_EXPECTED=${golden}/apply_sound_file.csv)
endif()

add_test(NAME semhost_validate COMMAND semhost validate --seed 1 ${module})
semhost_cli_test(semhost_validate_broken STATUS 1 ARGS validate --seed 1 $<TARGET_FILE:broken_module>
  SETTINGS "-DSTDOUT_MATCH=FAIL  pin descriptions: index 2 \\(no pin\\) wrote the record"
           "-DSTDOUT_MATCH_ALSO=FAIL  process block sizes and offsets: [^\n]*output \"Output\" written 1 sample\\(s\\) past the block")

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
