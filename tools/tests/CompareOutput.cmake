# Runs a command and compares its standard output with a stored file, so that
# every build (native, sanitized, Windows under Wine) is held to the same
# layouts, whatever its compiler, standard library or floating point unit.
# Nothing is written: a difference is shown by its first line.
#   cmake -DCOMMAND=<list> -DEXPECTED=<file> -P CompareOutput.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE actual RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "command failed with ${status}: ${COMMAND}")
endif()
# Text-mode stdout on Windows writes CR LF; the stored file has LF.
string(REPLACE "\r\n" "\n" actual "${actual}")
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  # Lines as list items: the list separator is escaped first.
  foreach(text actual expected)
    string(REPLACE ";" "\\;" ${text}_lines "${${text}}")
    string(REPLACE "\n" ";" ${text}_lines "${${text}_lines}")
    list(LENGTH ${text}_lines ${text}_count)
  endforeach()
  set(line 0)
  while(line LESS actual_count AND line LESS expected_count)
    list(GET actual_lines ${line} got)
    list(GET expected_lines ${line} wanted)
    if(NOT got STREQUAL wanted)
      break()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
  set(got "(none)")
  set(wanted "(none)")
  if(line LESS actual_count)
    list(GET actual_lines ${line} got)
  endif()
  if(line LESS expected_count)
    list(GET expected_lines ${line} wanted)
  endif()
  math(EXPR shown "${line} + 1")
  message(FATAL_ERROR "output of ${COMMAND} differs from ${EXPECTED} at line ${shown}:\n"
    "  got:      ${got}\n  expected: ${wanted}")
endif()
