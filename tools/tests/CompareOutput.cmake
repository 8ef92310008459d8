# Runs a command and compares its standard output with a stored file, so that
# every build (native, sanitized, Windows under Wine) is held to the same
# layouts, whatever its compiler, standard library or floating point unit.
#   cmake -DCOMMAND=<list> -DEXPECTED=<file> -DACTUAL=<file> -P CompareOutput.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_FILE "${ACTUAL}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "command failed with ${status}: ${COMMAND}")
endif()
# Text-mode stdout on Windows writes CR LF; the stored file has LF.
file(READ "${ACTUAL}" actual)
string(REPLACE "\r\n" "\n" actual "${actual}")
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output of ${COMMAND} differs from ${EXPECTED}; see ${ACTUAL}")
endif()
