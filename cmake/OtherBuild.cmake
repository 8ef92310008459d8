# Tests that check another build's output: the browser test compares with the
# native morvane-layout, the Windows tests check the shipped exe and packages.
# That build is named by a cache variable, so the order is explicit, and is
# looked for when the tests run, so a build made after this one's configure
# step counts and a fresh clone still configures.
#
# Included, it defines morvane_other_build_fixture; run with cmake -P, it is
# that fixture's test.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${FILE}")
    message(FATAL_ERROR "${VARIABLE}: ${FILE} does not exist: ${HINT}, or set ${VARIABLE}")
  endif()
  return()
endif()

# A test `name`, the setup of fixture `name`, that fails with `hint` unless
# `file`, named by cache variable `variable`, exists. Tests that need the
# file require the fixture, so they do not run without it.
function(morvane_other_build_fixture name variable file hint)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} "-DVARIABLE=${variable}" "-DFILE=${file}" "-DHINT=${hint}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${name})
endfunction()
