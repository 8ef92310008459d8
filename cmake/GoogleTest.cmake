# GoogleTest from Debian: the installed library natively, and for the
# cross build its source, compiled with the cross compiler.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(MORVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest source tree compiled for the target")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # The source tree defines the GTest::gtest and GTest::gtest_main aliases.
else()
  find_package(GTest REQUIRED)
endif()

# Registers every test of a GoogleTest binary with ctest. Discovery runs at
# test time so that cross builds need Wine only when tests are run.
function(morvane_add_gtest target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       ${ARGN})
endfunction()
