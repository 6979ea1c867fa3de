# semhost as a user runs it, one row per behaviour: the command line, the exit status, the one line
# on standard error, and the files that must exist or stay unchanged byte for byte. Each row is a
# semhost_cli_test (see semhost_cli_test.cmake for what a row can check); rows that need a sound
# file or a signal are left out of the builds that lack them.

# semhost_error_rows(PREFIX ARGS END ROW...): one test PREFIXid per row "id|arg|...|message": the
# command ARGS then the row's arguments must fail with status 2 and the one line
# "semhost: message" (END appended to the pattern), leaving no file.
function(semhost_error_rows prefix args end)
  foreach(row IN LISTS ARGN)
    string(REPLACE "|" ";" row "${row}")
    list(POP_FRONT row id)
    list(POP_BACK row message)
    semhost_cli_test(${prefix}${id} STATUS 2 ARGS ${args} ${row}
      SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: ${message}${end}" -DONLY_FILES=)
  endforeach()
endfunction()

# --- apply: how a render starts, changes pins and treats data files
set(apply_args apply ${module} --seconds 0.1 -o out.wav)
set(data_file Vornel2Data.txt)
# The defaults as the host's start gives them: a queue of length 2 that starts empty.
semhost_cli_test(semhost_apply_defaults_as_the_host_starts STATUS 0
  ARGS apply ${module} --audio Input=ramp:1 --audio Next=clock:4 --rate 16 --seconds 1 --csv
       -o out.csv --quiet
  SETTINGS -DWRITTEN_FILE=out.csv -DWRITTEN_EXPECTED=${golden}/apply_defaults.csv -DSTDERR_LINES=0)
# The order of --set options chooses nothing: the file name holds whenever it is given.
foreach(order "File Name=mine.txt;Queue Length=3" "Queue Length=3;File Name=mine.txt")
  list(GET order 0 first)
  list(GET order 1 second)
  string(MAKE_C_IDENTIFIER "${first}" id)
  semhost_cli_test(semhost_apply_set_order_${id} STATUS 0
    ARGS ${apply_args} "--set=Use File?=Yes" "--set=${first}" "--set=${second}" --quiet
    SETTINGS "-DONLY_FILES=out.wav|mine.txt")
endforeach()
# Clear at Yes from the start comes before the path is resolved: it deletes nothing, and says so.
foreach(order "Clear=Yes;Queue Length=3" "Queue Length=3;Clear=Yes")
  list(GET order 0 first)
  list(GET order 1 second)
  string(MAKE_C_IDENTIFIER "${first}" id)
  semhost_cli_test(semhost_apply_clear_at_start_${id} STATUS 0
    ARGS ${apply_args} "--set=${first}" "--set=${second}"
    SETTINGS -DKEEP_FILES=${data_file} -DONLY_FILES=out.wav
             "-DSTDERR_MATCH=note: \"Clear\" at \"Yes\" was announced before the module resolved its data file's path \\(during \"Queue Length\"\\)"
             "-DSTDERR_MATCH_ALSO=give --at 0 \"Clear=Yes\"")
endforeach()
# After start-up a Clear deletes the file (Use File? at Yes); Use File? at No keeps close from
# saving it again.
semhost_cli_test(semhost_apply_clear_at_0 STATUS 0
  ARGS ${apply_args} "--set=Use File?=Yes" --at 0 Clear=Yes --at 0 "Use File?=No"
  SETTINGS -DMAKE_FILES=${data_file} -DGONE_FILES=${data_file} -DONLY_FILES=out.wav
           "-DSTDERR_MATCH=after close, the data file ${data_file} is deleted")
semhost_cli_test(semhost_apply_data_file_notes STATUS 0 ARGS ${apply_args} "--set=Use File?=Yes"
  SETTINGS -DMAKE_FILES=${data_file}
           "-DSTDERR_MATCH=^semhost: note: the module's data file is ${data_file} \\(it exists\\)\n"
           "-DSTDERR_MATCH_ALSO=\nsemhost: note: after close, the data file ${data_file} is changed\n$")
semhost_cli_test(semhost_apply_quiet STATUS 0 ARGS ${apply_args} "--set=Use File?=Yes" --quiet
  SETTINGS -DSTDERR_LINES=0 "-DONLY_FILES=out.wav|${data_file}")
# Relative names resolve in --data-dir, absolute ones stay as they are.
set(absolute_dir ${semhost_scratch}/semhost_apply_absolute_file_name)
semhost_cli_test(semhost_apply_absolute_file_name STATUS 0
  ARGS ${apply_args} --data-dir sub "--set=Use File?=Yes" "--set=File Name=${absolute_dir}/abs.txt"
       --quiet
  SETTINGS -DMAKE_DIRS=sub "-DONLY_FILES=out.wav|abs.txt")
semhost_cli_test(semhost_apply_relative_file_name STATUS 0
  ARGS ${apply_args} --data-dir sub/ "--set=Use File?=Yes" --quiet
  SETTINGS -DMAKE_DIRS=sub "-DONLY_FILES=out.wav|sub/${data_file}")
# A path longer than the module's 300-byte buffer is refused, never cut to a shorter one (which
# here would name a file that exists).
string(REPEAT "d/" 145 deep)
set(cut_path "${deep}kkeep.txt")  # 299 bytes, what a cut would leave
semhost_cli_test(semhost_apply_path_too_long STATUS 0
  ARGS ${apply_args} "--set=Use File?=Yes" "--set=File Name=${cut_path}-more"
  SETTINGS "-DKEEP_FILES=${cut_path}" -DONLY_FILES=out.wav
           "-DSTDERR_MATCH=note: the data file path ${cut_path}-more \\(304 bytes\\) does not fit the module's buffer: answered as a failure")
semhost_cli_test(semhost_apply_sleep_note STATUS 0 ARGS ${apply_args}
  SETTINGS "-DSTDERR_MATCH=note: the module asked to sleep \\(request 10\\) and slept through 4 of 5 blocks")
# --at splits the render at a sample: the queue of length 1 from sample 8 on puts out each edge's
# own input at once.
semhost_cli_test(semhost_apply_at_changes_a_pin STATUS 0
  ARGS apply ${module} --audio Input=ramp:1 --audio Next=clock:4 --rate 16 --seconds 1 --csv
       -o out.csv --at 0.5 "Queue Length=1" --block 16 --quiet
  SETTINGS -DWRITTEN_FILE=out.csv -DWRITTEN_EXPECTED=${golden}/apply_at_queue_length_1.csv)
set(start_errors
  "no_data_dir|--data-dir|gone|--data-dir gone is no directory"
  "set_twice|--set=Clear=Yes|--set=Clear=No|--set names \"Clear\" twice"
  "audio_twice|--audio|Input=ramp|--audio|Input=noise|--audio names \"Input\" twice"
  "at_past_the_end|--at|0.2|Clear=Yes|--at 0.2 is after the end of the render \\(4410 samples\\)"
  "at_negative|--at|-1|Clear=Yes|--at takes a time in seconds from 0 on"
  "at_unknown_pin|--at|0|Lenght=3|the module has no settable pin \"Lenght\"")
semhost_error_rows(semhost_error_ "${apply_args}" "" ${start_errors})

# --- apply: outputs, inputs, streaming and interruption
# An output that cannot be written stops the run before the module runs: its data file stays.
semhost_cli_test(semhost_error_output_not_writable STATUS 2
  ARGS apply ${module} --seconds 0.1 "--set=Use File?=Yes" -o /nonexistent/x.wav
  SETTINGS -DKEEP_FILES=${data_file} -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: cannot write /nonexistent/x.wav: No such file or directory\n$")
semhost_cli_test(semhost_error_output_twice STATUS 2 ARGS ${apply_args} --plot ./out.wav
  SETTINGS -DSTDERR_LINES=1 -DONLY_FILES= "-DSTDERR_MATCH=two outputs are the same file: out.wav and ./out.wav")
semhost_cli_test(semhost_error_output_is_the_module STATUS 2
  ARGS apply ${module} --seconds 0.1 --force -o ${module}
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=would replace .*, which the run reads")
set(number_errors
  "rate_word|--rate|abc|--rate takes a number, not \"abc\""
  "rate_too_high|--rate|1e12|--rate must be a sample rate above 0 and at most 10000000"
  "rate_huge|--rate|1e300|--rate must be a sample rate above 0"
  "rate_beyond_32_bits|--rate|4294967296|--rate must be a sample rate above 0"
  "rate_fraction_for_wav|--rate|0.4|--rate 0.4: a WAV file holds whole hertz. give a whole rate, or --csv"
  "rate_zero|--rate|0|--rate must be a sample rate above 0"
  "block_zero|--block|0|--block takes a whole number from 1 to 1048576, not \"0\""
  "block_fraction|--block|2.5|--block takes a whole number"
  "rate_trailing_word|--rate|8000 Hz|--rate takes a number, not \"8000 Hz\""
  "clock_too_fast|--audio|Next=clock:30000|generator \"clock:30000\" needs a frequency at most 22050 Hz"
  "sine_at_half_the_rate|--audio|Input=sine:22050|generator \"sine:22050\" needs a frequency below 22050 Hz")
semhost_error_rows(semhost_error_ "${apply_args}" "" ${number_errors})
semhost_cli_test(semhost_apply_numbers_with_spaces STATUS 0
  ARGS apply ${module} "--seconds= 0.1 " "--rate=8000 " "--block= 64" -o out.wav --quiet
  SETTINGS -DONLY_FILES=out.wav)
semhost_cli_test(semhost_apply_fraction_rate_csv STATUS 0
  ARGS apply ${module} --rate 0.4 --seconds 10 --csv -o out.csv --quiet
  SETTINGS -DONLY_FILES=out.csv)
semhost_cli_test(semhost_error_seed_negative STATUS 2 ARGS validate --seed -1 ${module}
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: --seed takes a whole number from 0 to 2\\^64 - 1, not \"-1\"")
semhost_cli_test(semhost_error_usage_is_one_line STATUS 2 ARGS apply ${module}
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: [^\n]*output[^\n]*required")
semhost_cli_test(semhost_version STATUS 0 ARGS --version SETTINGS "-DSTDOUT_MATCH=^semhost 2.3\n$")
if(NOT WIN32)
  # A header that claims 8 channels of 2^29 + 2 frames (past 2^32 samples) in a file of 190
  # bytes: read as what it holds, then 0.0.
  semhost_cli_test(semhost_apply_sound_file_claiming_2e32_samples STATUS 0
    ARGS apply ${module} --audio Input=${golden}/claims_2e32_samples.wav --rate 8 --seconds 1 --csv
         -o out.csv --quiet
    SETTINGS -DWRITTEN_FILE=out.csv -DWRITTEN_EXPECTED=${golden}/apply_claims_2e32_samples.csv)
  # SIGINT and SIGTERM cancel: no file left, the module not closed (its data file as it was).
  foreach(signal "INT;130;100000" "TERM;143;999999")
    list(GET signal 0 name)
    list(GET signal 1 status)
    list(GET signal 2 seconds)
    semhost_cli_test(semhost_apply_cancelled_by_SIG${name} STATUS ${status}
      ARGS apply ${module} --seconds ${seconds} --audio Input=noise --audio Next=clock:100
           "--set=Use File?=Yes" -o out.wav --plot out.svg --quiet
      SETTINGS -DSIGNAL=${name} -DSIGNAL_AFTER=1 -DKEEP_FILES=${data_file} -DSTDERR_LINES=1
               "-DSTDERR_MATCH=^semhost: SIG${name}: the run was cancelled; no output was written and the module was not closed\n$")
  endforeach()
endif()

# --- loading modules
semhost_cli_test(semhost_error_truncated_module STATUS 2 ARGS info t.sem
  SETTINGS "-DTRUNCATED_COPY=${module}|20000|t.sem" -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: t.sem: it is cut short or damaged: (loaded segment|section) [0-9]+ \\([0-9]+ bytes from byte [0-9]+\\) lies past the end of the file \\(20000 bytes\\)\n$")
semhost_cli_test(semhost_info_module_crashes STATUS 3
  ARGS info $<TARGET_FILE:broken_crashes-when-described>
  SETTINGS -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: the module crashed \\((SIGSEGV|access violation)\\) while it was asked for its properties and pins")
# (The whole module copied: a prefix longer than the file.)
semhost_cli_test(semhost_list_module_crashes STATUS 3 ARGS list .
  SETTINGS "-DTRUNCATED_COPY=$<TARGET_FILE:broken_crashes-when-described>|100000000|c.sem"
           -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: the module crashed \\((SIGSEGV|access violation)\\) while the listing asked a module for its properties")
semhost_cli_test(semhost_apply_module_crashes STATUS 3
  ARGS apply $<TARGET_FILE:broken_crashes-in-third-block> --seconds 1 -o out.wav --plot out.svg
  SETTINGS -DSTDERR_LINES=1 -DONLY_FILES=
           "-DSTDERR_MATCH=^semhost: the module crashed \\((SIGSEGV|access violation)\\) in block 2 \\(samples 2048 to 3071\\); no output was written\n$")

# --- the module in a supervised child: hangs, interrupts, call timeouts, bad module data
set(hang_args apply $<TARGET_FILE:broken_hangs-below-minus-100> --seconds 1 --at 0.1 Gain=-200
              -o out.wav --plot out.svg --quiet)
if(NOT WIN32)
  # A module hung in its own code: the signal ends the run within a second, no file left.
  foreach(signal "INT;130" "TERM;143")
    list(GET signal 0 name)
    list(GET signal 1 status)
    semhost_cli_test(semhost_apply_hung_module_ended_by_SIG${name} STATUS ${status}
      ARGS ${hang_args}
      SETTINGS -DSIGNAL=${name} -DSIGNAL_AFTER=0.5 -DONLY_FILES= -DSTDERR_LINES=1
               "-DSTDERR_MATCH=^semhost: SIG${name}: the run was cancelled; no output was written and the module was not closed\n$")
  endforeach()
  semhost_cli_test(semhost_validate_hung_check_ended_by_SIGINT STATUS 130
    ARGS validate --only block-bounds $<TARGET_FILE:broken_hangs-at-offset-100>
    SETTINGS -DSIGNAL=INT -DSIGNAL_AFTER=0.5 -DONLY_FILES=
             "-DSTDERR_MATCH=^semhost: SIGINT: the run was cancelled")
endif()
if(WIN32)
  # Ctrl-C and Ctrl-Break, given to semhost and its child as a console gives them, while a module
  # hangs and while our module renders: the run ends (console_event waits 5 s for it, else 124),
  # the module is not closed (its data file as it was), no file is left.
  foreach(event "ctrl-c;130;Ctrl-C" "ctrl-break;143;Ctrl-Break")
    list(GET event 0 spelling)
    list(GET event 1 status)
    list(GET event 2 name)
    string(MAKE_C_IDENTIFIER "${spelling}" id)
    set(cancelled "^semhost: ${name}: the run was cancelled; no output was written and the module was not closed\n$")
    semhost_cli_test(semhost_apply_hung_module_ended_by_${id} STATUS ${status}
      THROUGH $<TARGET_FILE:console_event> ${spelling} 500 ARGS ${hang_args}
      SETTINGS -DONLY_FILES= -DSTDERR_LINES=1 "-DSTDERR_MATCH=${cancelled}")
    semhost_cli_test(semhost_apply_cancelled_by_${id} STATUS ${status}
      THROUGH $<TARGET_FILE:console_event> ${spelling} 1000
      ARGS apply ${module} --seconds 100000 --audio Input=noise --audio Next=clock:100
           "--set=Use File?=Yes" -o out.wav --plot out.svg --quiet
      SETTINGS -DKEEP_FILES=${data_file} -DSTDERR_LINES=1 "-DSTDERR_MATCH=${cancelled}")
  endforeach()
  semhost_cli_test(semhost_validate_hung_check_ended_by_ctrl_break STATUS 143
    THROUGH $<TARGET_FILE:console_event> ctrl-break 500
    ARGS validate --only block-bounds $<TARGET_FILE:broken_hangs-at-offset-100>
    SETTINGS -DONLY_FILES= "-DSTDERR_MATCH=^semhost: Ctrl-Break: the run was cancelled")
endif()
# semhost killed outright takes the process of its check with it (on Windows through the job
# object): a hung check's process left over would hold the output pipes open, and the test would
# wait for it until its own timeout.
semhost_cli_test(semhost_validate_killed_takes_its_check STATUS 137
  ARGS validate --only block-bounds --call-timeout-ms 0 --timeout-ms 600000
       $<TARGET_FILE:broken_hangs-at-offset-100>
  SETTINGS -DSIGNAL=KILL -DSIGNAL_AFTER=4 -DONLY_FILES=)
set_tests_properties(semhost_validate_killed_takes_its_check PROPERTIES TIMEOUT 60)
semhost_cli_test(semhost_apply_call_timeout STATUS 3 ARGS ${hang_args} --call-timeout-ms 200
  SETTINGS -DONLY_FILES= -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: the module's call did not return within 200 ms \\(--call-timeout-ms\\) at the pin change at sample 4410; its process was killed and no output was written\n$")
if(NOT WIN32)
  # The loader's own lines and its end of the process (status 127): one line, status 3.
  semhost_cli_test(semhost_info_loader_ends_the_process STATUS 3
    ARGS info $<TARGET_FILE:broken_exits-when-loaded>
    SETTINGS -DSTDERR_LINES=1
             "-DSTDERR_MATCH=^semhost: the module's process ended with status 127 while the system loader loaded the module: the loader said \"Inconsistency detected by the loader: on purpose\"; no output was written\n$")
endif()
# A module that hangs while it is described: info and list end it too.
set(hangs_described $<TARGET_FILE:broken_hangs-when-described>)
semhost_cli_test(semhost_info_call_timeout STATUS 3
  ARGS info ${hangs_described} --call-timeout-ms 200
  SETTINGS -DONLY_FILES= -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: the module's call did not return within 200 ms \\(--call-timeout-ms\\) while it was asked for its properties and pins")
semhost_cli_test(semhost_list_call_timeout STATUS 3 ARGS list . --call-timeout-ms 200
  SETTINGS "-DTRUNCATED_COPY=${hangs_described}|100000000|hangs.sem" -DSTDERR_LINES=1
           "-DSTDERR_MATCH=^semhost: the module's call did not return within 200 ms \\(--call-timeout-ms\\) while the listing asked a module for its properties")
if(NOT WIN32)
  semhost_cli_test(semhost_info_hung_module_ended_by_SIGTERM STATUS 143 ARGS info ${hangs_described}
    SETTINGS -DSIGNAL=TERM -DSIGNAL_AFTER=0.5 -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: SIGTERM: the run was cancelled")
endif()
# A folder as the module is named as one, for every command that loads a module.
foreach(command "info" "apply;-o;out.wav;--seconds;0.1" "bench" "validate")
  list(POP_FRONT command name)
  semhost_cli_test(semhost_error_folder_as_module_${name} STATUS 2 ARGS ${name} . ${command}
    SETTINGS -DONLY_FILES= -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: (\\.|[^\n]*[/\\]\\.) is a folder\n$")
endforeach()
semhost_error_rows(semhost_error_call_timeout_ "${apply_args}" ""
  "zero|--call-timeout-ms|0|--call-timeout-ms takes a whole number from 1 to 86400000, not \"0\"")
# Properties naming addresses that do not exist: every command reports it in one line.
set(bad_addresses $<TARGET_FILE:broken_names-bad-addresses>)
set(crashed_describing "^semhost: the module crashed \\((SIGSEGV|access violation)\\) while")
foreach(command "info" "apply;--seconds;0.1;-o;out.wav" "bench;--seconds;0.01")
  list(POP_FRONT command name)
  semhost_cli_test(semhost_${name}_properties_at_bad_addresses STATUS 3
    ARGS ${name} ${bad_addresses} ${command}
    SETTINGS -DONLY_FILES= -DSTDERR_LINES=1 "-DSTDERR_MATCH=${crashed_describing}")
endforeach()
semhost_cli_test(semhost_list_properties_at_bad_addresses STATUS 3 ARGS list .
  SETTINGS "-DTRUNCATED_COPY=${bad_addresses}|100000000|bad.sem" -DSTDERR_LINES=1
           "-DSTDERR_MATCH=${crashed_describing} the listing asked a module for its properties")
if(NOT WIN32)
  # A crash while the output is a device node: the node is written directly and stays.
  semhost_cli_test(semhost_apply_crash_keeps_a_device_output STATUS 3
    ARGS apply $<TARGET_FILE:broken_crashes-in-third-block> --seconds 1 -o null --plot out.svg
    SETTINGS -DDEVICE_NODE=null -DONLY_FILES= -DSTDERR_LINES=1
             "-DSTDERR_MATCH=^semhost: the module crashed \\(SIGSEGV\\) in block 2")
  set_tests_properties(semhost_apply_crash_keeps_a_device_output
                       PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()

# --- untrusted files: looked at before they are opened
if(NOT WIN32)
  # A FIFO in every role is refused at once, never opened to wait for a writer or a reader.
  set(fifo_rows
    "module_info|info|fifo|fifo is not a regular file \\(it is a FIFO\\)"
    "module_apply|apply|fifo|--seconds|0.1|-o|out.wav|fifo is not a regular file \\(it is a FIFO\\)"
    "module_bench|bench|fifo|fifo is not a regular file \\(it is a FIFO\\)"
    "sound_input|apply|${module}|--audio|Input=fifo|-o|out.wav|fifo is not a regular file \\(it is a FIFO\\)"
    "output|apply|${module}|--seconds|0.1|-o|fifo|the output fifo is a FIFO with no reader"
    "plot|apply|${module}|--seconds|0.1|-o|out.wav|--plot|fifo|the output fifo is a FIFO with no reader")
  foreach(row IN LISTS fifo_rows)
    string(REPLACE "|" ";" row "${row}")
    list(POP_FRONT row id)
    list(POP_BACK row message)
    semhost_cli_test(semhost_error_fifo_as_${id} STATUS 2 ARGS ${row}
      SETTINGS -DMAKE_FIFOS=fifo -DONLY_FILES= -DSTDERR_LINES=1
               "-DSTDERR_MATCH=^semhost: ${message}\n$")
  endforeach()
  semhost_cli_test(semhost_error_fifo_as_module_validate STATUS 2 ARGS validate fifo
    SETTINGS -DMAKE_FIFOS=fifo -DSTDERR_LINES=1
             "-DSTDERR_MATCH=^semhost: fifo is not a regular file \\(it is a FIFO\\)\n$")
  semhost_cli_test(semhost_list_passes_a_fifo STATUS 0 ARGS list .
    SETTINGS -DMAKE_FIFOS=fifo "-DSTDOUT_MATCH=\nfifo +not a module: it is not a regular file \\(it is a FIFO\\)\n")
endif()
# Outputs that cannot hold the render are refused before the module is made (the data file,
# which close would save, stays as it was); an output that is the data file the module asks for
# stops the run before the module is given its path.
set(refused_outputs
  "folder|.|the output . is a folder"
  "slash|sub/|the output sub/ names a folder"
  "data_file|${data_file}|the output ${data_file} is the module's data file [^\n]*${data_file}: the run stops before the module is given its path, both as they were")
if(NOT WIN32)
  list(APPEND refused_outputs "full_device|/dev/full|cannot write /dev/full: No space left on device")
endif()
foreach(row IN LISTS refused_outputs)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 id)
  list(GET row 1 output)
  list(GET row 2 message)
  semhost_cli_test(semhost_error_output_${id}_keeps_the_data_file STATUS 2
    ARGS apply ${module} --seconds 0.1 "--set=Use File?=Yes" --force -o ${output} --quiet
    SETTINGS -DKEEP_FILES=${data_file} -DMAKE_DIRS=sub -DSTDERR_LINES=1
             "-DSTDERR_MATCH=^semhost: ${message}\n$")
endforeach()
# A Clear in the first block asks for the data file's path to delete it: an output (-o, --plot,
# --trace) that is that file stops the run there, and the file stays as it was.
foreach(option "-o" "--plot" "--trace")
  set(outputs ${option} ${data_file})
  if(NOT option STREQUAL "-o")
    list(PREPEND outputs -o out.wav)
  endif()
  string(REGEX REPLACE "^-+" "" id "${option}")
  semhost_cli_test(semhost_error_${id}_is_the_data_file_a_clear_deletes STATUS 2
    ARGS apply ${module} --seconds 0.1 "--set=Use File?=Yes" --at 0 Clear=Yes ${outputs} --force
         --quiet
    SETTINGS -DKEEP_FILES=${data_file} -DSTDERR_LINES=1
             "-DSTDERR_MATCH=^semhost: the output ${data_file} is the module's data file [^\n]*: the run stops before the module is given its path, both as they were\n$")
endforeach()
# The partial output is made exclusively under a random name: a link planted at a name of its own
# choosing (the old fixed one) is never written through. A link at the output is followed.
semhost_cli_test(semhost_apply_partial_output_never_through_a_link STATUS 0
  ARGS ${apply_args} --quiet
  SETTINGS -DKEEP_FILES=victim.txt "-DMAKE_LINKS=out.wav.semhost-partial>victim.txt"
           -DONLY_FILES=out.wav)
if(NOT WIN32)  # (wine shows the build machine's links as the files they name)
  semhost_cli_test(semhost_apply_output_link_followed STATUS 0
    ARGS ${apply_args} --quiet
    SETTINGS "-DMAKE_LINKS=out.wav>real.wav" -DONLY_FILES=real.wav)
  # A FLAC of 42 bytes whose header claims 2^36 - 1 samples: the render is as long as what the
  # file holds (none), not 99 days.
  semhost_cli_test(semhost_apply_length_from_what_the_sound_file_holds STATUS 0
    ARGS apply ${module} --audio Input=${golden}/claims_2e36_samples.flac --rate 8000 --csv
         -o out.csv
    SETTINGS -DONLY_FILES=out.csv
             "-DSTDERR_MATCH=note: [^\n]*claims_2e36_samples.flac's header claims 68719476735 frames, but it holds 0. it ends there\n")
endif()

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

# --- list and bench
semhost_cli_test(semhost_list_goes_on_past_files_that_are_no_modules STATUS 0 ARGS list .
  SETTINGS "-DTRUNCATED_COPY=${module}|20000|cut.sem" -DMAKE_FILES=notes.txt -DSTDERR_LINES=0
           "-DSTDOUT_MATCH=^File +Type +Name +Identifier +Version +Build\ncut.sem +not a module: it is cut short or damaged[^\n]*\nnotes.txt +not a module: it is no module library \\(neither ELF nor PE\\)\n$")
semhost_cli_test(semhost_list_json STATUS 0 ARGS list --json .
  SETTINGS -DMAKE_FILES=notes.txt
           "-DSTDOUT_MATCH=^{\n  \"folder\": \".\",\n  \"semhost\": \"[^\"]+\",\n  \"files\": \\[\n    {\n      \"file\": \"notes.txt\",\n      \"build\": null,")
semhost_cli_test(semhost_error_list_no_folder STATUS 2 ARGS list gone
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=^semhost: gone is no folder\n$")
# bench prints what it ran, a line per pattern with five figures, and what they mean; it leaves
# no file behind (the module's data files resolve in a temporary folder).
set(figures " +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+%\n")
semhost_cli_test(semhost_bench_table STATUS 0 ARGS bench ${module} --seconds 0.01 --block 256
  SETTINGS -DSTDERR_LINES=0 -DONLY_FILES=
           "-DSTDOUT_MATCH=^RB_Vornel2 on [^\n]+: \"Next\" clocked, the other audio inputs noise; block size 256, 44100 Hz, 0.01 s per pattern\nPattern +ns/sample +ns/block +copy ns/sample +x copy +real time\nno edges${figures}clock every 64 samples${figures}edge every other sample${figures}random clock${figures}ns: [^\n]+\nreal time: [^\n]+\n$")
semhost_cli_test(semhost_bench_json STATUS 0
  ARGS bench ${module} --seconds 0.01 --clock-pin Input --rate 48000 --json
  SETTINGS -DSTDERR_LINES=0 -DONLY_FILES=
           "-DSTDOUT_MATCH=\n  \"clockPin\": \"Input\",\n  \"rate\": 48000.0,\n  \"block\": 1024,\n  \"seconds\": 0.01,\n  \"patterns\": \\[\n    {\n      \"pattern\": \"no edges\",\n      \"nsPerSample\": [0-9.e+-]+,\n      \"nsPerBlock\"")
semhost_cli_test(semhost_bench_module_crashes STATUS 3
  ARGS bench $<TARGET_FILE:broken_crashes-in-third-block> --seconds 0.01
  SETTINGS -DSTDERR_LINES=1 -DONLY_FILES=
           "-DSTDERR_MATCH=^semhost: the module crashed \\((SIGSEGV|access violation)\\) while the bench ran it. no output was written\n$")
# bench --at: in every measured round the block that holds the change is split at its sample
# (0.01 s = 441 = 256 + 256 + 185 from the round's start, the offsets walking the buffers), and
# the change is sent there.
semhost_cli_test(semhost_bench_at_splits_the_block STATUS 0
  ARGS bench ${module} --seconds 0.01 --block 256 --at 0.01 "Queue Length=3" --trace -
  SETTINGS -DONLY_FILES= "-DSTDOUT_MATCH=^RB_Vornel2 on "
           "-DSTDERR_MATCH=\nprocess offset=0 count=256 calls=1 samples=256\nprocess offset=256 count=256 calls=2 samples=512\nprocess offset=512 count=185 calls=3 samples=697\nevent type=0 index=5 value=1 [^\n]*\n")
set(bench_errors
  "clock_pin|--clock-pin|Output|the module has no audio input pin \"Output\". its audio input pins are \"Input\", \"Next\""
  "no_seconds|--seconds|0|--seconds must be above 0 and at most 3600"
  "block_zero|--block|0|--block takes a whole number from 1 to 1048576, not \"0\""
  "at_too_late|--at|3601|Queue Length=3|--at 3601 is after the end of the longest round \\(3600 s\\) \\(158760000 samples\\)"
  "at_unknown_pin|--at|0.01|Nope=3|the module has no settable pin \"Nope\"[^\n]*")
semhost_error_rows(semhost_error_bench_ "bench;${module}" "\n$" ${bench_errors})

# --- modules unlike ours (tests/host/test_modules/): refusals, every module type, validate
set(all_pin_types $<TARGET_FILE:test_module_AllPinTypes>)
set(left_out_pins $<TARGET_FILE:test_module_LeftOutPins>)
set(two_types $<TARGET_FILE:test_module_TwoTypes>)
set(other_module_errors
  "type_2|${all_pin_types}|--set=Type 2=1|pin \"Type 2\" has data type 2, which semhost cannot give a value"
  "type_3_at|${all_pin_types}|--at|0|Type 3=1|pin \"Type 3\" has data type 3, which semhost cannot give a value"
  "int32_fraction|${all_pin_types}|--set=Count=1.5|pin \"Count\" \\(int32\\) takes a whole number from -2147483648 to 2147483647, not \"1.5\""
  "uint8_too_big|${all_pin_types}|--set=Byte=256|pin \"Byte\" \\(uint8\\) takes a whole number from 0 to 255, not \"256\""
  "settable_list|${all_pin_types}|--set=Out=1|the module has no settable pin \"Out\". its settable pins are \"Choice\", \"Label\", \"Byte\", \"Gain\", \"Count\"\n"
  "left_out_set|${left_out_pins}|--set=Spare=1|pin \"Spare\" is left out of the module's pin table \\(flag bit 10\\), so semhost cannot set or connect it"
  "left_out_audio|${left_out_pins}|--audio|Spare=ramp|pin \"Spare\" is left out of the module's pin table"
  "past_pin_count|${left_out_pins}|--pin-count|1|--set=Offset=1|pin \"Offset\" is past the pin count \\(1\\), so semhost cannot set or connect it"
  "pin_count_too_big|${left_out_pins}|--pin-count|257|--pin-count takes a whole number from 0 to 256, not \"257\""
  "no_module_type|${two_types}|--module|2|[^\n]*TwoTypes.sem has no module type 2 \\(getModuleProperties answered 0\\)")
semhost_error_rows(semhost_error_other_module_ "apply;--seconds;0.1;-o;out.wav" "" ${other_module_errors})
semhost_cli_test(semhost_info_no_module_type STATUS 2 ARGS info --module 2 ${two_types}
  SETTINGS -DSTDERR_LINES=1 "-DSTDERR_MATCH=has no module type 2 \\(getModuleProperties answered 0\\)\n$")
semhost_cli_test(semhost_list_module_types STATUS 0 ARGS list $<TARGET_FILE_DIR:test_module_TwoTypes>
  SETTINGS "-DSTDOUT_MATCH=\nTwoTypes.sem +0 +Two Types: Adder +semhost test: two types, adder +300 +[^\n]+\nTwoTypes.sem +1 +Two Types: Sign +semhost test: two types, sign +300 ")
# validate makes instances of the module type --module names (validate_table.cmake validates
# every type of every test module at each strictness).
semhost_cli_test(semhost_validate_TwoTypes_type_1 STATUS 0
  ARGS validate --strictness 1 --module 1 $<TARGET_FILE:test_module_TwoTypes>
  SETTINGS "-DSTDOUT_MATCH=\n1[0-9] passed, 0 failed, [0-9]+ skipped, [0-9]+ warnings\n$")

# --- rates and lengths
semhost_cli_test(semhost_apply_rate_at_its_limit STATUS 0
  ARGS apply ${module} --rate 10000000 --seconds 0.0001 -o out.wav --quiet
  SETTINGS -DONLY_FILES=out.wav -DSTDERR_LINES=0)
if(NOT WIN32)
  # Without --rate the render runs at the first sound input's rate: the same samples as at
  # --rate 8.
  semhost_cli_test(semhost_apply_rate_of_the_sound_input STATUS 0
    ARGS apply ${module} --audio Input=${golden}/ramp8_pcm16.wav --audio Next=clock:4
         "--set=Use File?=No" "--set=Queue Length=2" --csv -o out.csv --quiet
    SETTINGS -DWRITTEN_FILE=out.csv -DWRITTEN_EXPECTED=${golden}/apply_sound_file.csv)
  semhost_cli_test(semhost_error_sound_input_at_another_rate STATUS 2
    ARGS apply ${module} --audio Input=${golden}/ramp8_pcm16.wav --rate 44100 -o out.wav
    SETTINGS -DSTDERR_LINES=1 -DONLY_FILES=
             "-DSTDERR_MATCH=^semhost: [^\n]*ramp8_pcm16.wav is at 8 Hz, the render at 44100 Hz: give --rate 8, or an input at 44100 Hz\n$")
  semhost_cli_test(semhost_apply_short_sound_input STATUS 0
    ARGS apply ${module} --audio Input=${golden}/ramp8_pcm16.wav --seconds 2 -o out.wav
    SETTINGS -DONLY_FILES=out.wav
             "-DSTDERR_MATCH=note: [^\n]*ramp8_pcm16.wav holds 8 samples \\(1 s\\), the render 16: its input is 0.0 after its end\n")
endif()
# A resolved path of exactly the module's 300-byte buffer has no room for its terminating zero:
# answered as a failure, the file untouched; one byte shorter fits.
semhost_cli_test(semhost_apply_path_of_the_buffers_size STATUS 0
  ARGS ${apply_args} "--set=Use File?=Yes" "--set=File Name=${cut_path}0"
  SETTINGS "-DKEEP_FILES=${cut_path}0" -DONLY_FILES=out.wav
           "-DSTDERR_MATCH=note: the data file path ${cut_path}0 \\(300 bytes\\) does not fit the module's buffer: answered as a failure")
semhost_cli_test(semhost_apply_path_one_byte_shorter STATUS 0
  ARGS ${apply_args} "--set=Use File?=Yes" "--set=File Name=${cut_path}" --quiet
  SETTINGS "-DMAKE_DIRS=${deep}" "-DONLY_FILES=out.wav|${cut_path}")

# --- --trace: every call between semhost and the module
# A short render of our module, against a golden trace with its addresses masked: the first three
# process calls, then one per second of audio (3 s at 16 Hz in blocks of 8).
semhost_cli_test(semhost_apply_trace_golden STATUS 0
  ARGS apply ${module} --audio Input=ramp:1 --audio Next=clock:4 --rate 16 --seconds 3 --block 8
       --csv -o out.csv --trace trace.txt --quiet
  SETTINGS -DWRITTEN_FILE=trace.txt -DWRITTEN_EXPECTED=${golden}/apply_trace.txt -DMASK_ADDRESSES=ON
           "-DONLY_FILES=out.csv|trace.txt")
# A constant --audio source is announced as a one-off change (state 1); the module then asks to
# sleep in its first block and gets no process call after it.
semhost_cli_test(semhost_apply_constant_source_sleeps STATUS 0
  ARGS apply ${module} --audio Input=const:0.5 --audio Next=const:0 --rate 16 --seconds 2 --block 8
       --csv -o out.csv --trace - --trace-format json --quiet
  SETTINGS "-DSTDERR_MATCH=\n{\"call\":\"event\",\"type\":0,\"index\":0,\"value\":1,[^\n]*\n"
           "-DSTDERR_MATCH_ALSO=\n{\"call\":\"process\",\"offset\":0,\"count\":8,\"calls\":1,\"samples\":8}\n{\"call\":\"request\",\"request\":10,\"name\":\"Suspend\",[^\n]*\"during\":true}\n{\"call\":\"command\",\"command\":1,\"name\":\"Close\",[^\n]*\n$")
semhost_cli_test(semhost_error_trace_format STATUS 2 ARGS ${apply_args} --trace-format xml
  SETTINGS -DSTDERR_LINES=1 -DONLY_FILES= "-DSTDERR_MATCH=^semhost: [^\n]*--trace-format")
semhost_cli_test(semhost_error_trace_exists STATUS 2 ARGS ${apply_args} --trace old.wav
  SETTINGS ${error_settings} "-DSTDERR_MATCH=old.wav exists already; give --force")
# bench --trace: the file is made before the module runs and put in place when the run succeeds;
# the process calls are the first three, then one line per second of audio.
semhost_cli_test(semhost_bench_trace_file STATUS 0
  ARGS bench ${module} --seconds 0.01 --trace trace.txt
  SETTINGS -DONLY_FILES=trace.txt "-DSTDOUT_MATCH=ns/sample")
semhost_cli_test(semhost_bench_trace_json STATUS 0
  ARGS bench ${module} --seconds 0.01 --block 256 --trace - --trace-format json
  SETTINGS "-DSTDERR_MATCH=^{\"call\":\"export\",\"name\":\"getModuleProperties\"[^\n]*\n"
           "-DSTDERR_MATCH_ALSO=\n{\"call\":\"process\",\"offset\":0,\"count\":256,\"calls\":1,\"samples\":256}\n{\"call\":\"process\",\"offset\":256,\"count\":256,\"calls\":2,\"samples\":512}\n{\"call\":\"process\",\"offset\":512,\"count\":256,\"calls\":3,\"samples\":768}\n{\"call\":\"process\",\"offset\":[0-9]+,\"count\":256,\"calls\":173,\"samples\":44288}\n.*{\"call\":\"command\",\"command\":1,\"name\":\"Close\",[^\n]*\n$")
semhost_cli_test(semhost_info_trace STATUS 0 ARGS info --module 1 --trace - ${two_types}
  SETTINGS "-DSTDERR_MATCH=^export getModuleProperties index=1 second=0 result=1\nexport makeModule index=1 second=1 result=0x[0-9a-f]+\ncommand 6 GetPinProperties index=0 [^\n]*result=1\n")
# validate --trace follows the one check --only names (on the type --module picks), its calls as
# apply writes them, from makeModule to close, replacing a file that exists as the reports do; a
# trace of several checks or rounds is refused, and so is one that is a report or the module.
semhost_cli_test(semhost_validate_trace_one_check STATUS 0
  ARGS validate --seed 1 --only close --module 1 --trace trace.txt ${two_types}
  SETTINGS -DWRITTEN_FILE=trace.txt -DWRITTEN_EXPECTED=${golden}/validate_trace_close.txt
           -DMASK_ADDRESSES=ON -DMAKE_FILES=trace.txt -DONLY_FILES=trace.txt)
semhost_error_rows(semhost_error_validate_trace_ "validate;--trace;trace.txt;${module}" "\n$"
  "two_checks|--only|close,block-bounds|--trace follows one check: name it alone with --only \\(this run has 2 checks\\)"
  "every_check|--strictness|1|--trace follows one check: name it alone with --only \\(this run has 18 checks\\)"
  "rounds|--only|close|--repeat|2|--trace follows one round: it takes no --repeat"
  "is_report|--only|close|--report|./trace.txt|two outputs are the same file: ./trace.txt and trace.txt"
  "is_module|--only|close|--junit|${module}|the output [^\n]*Module.sem would replace [^\n]*Module.sem, which the run reads")
