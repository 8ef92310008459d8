# GoogleTest from Debian: the installed library natively, and its source,
# compiled with the build's own compiler, for the cross build and for builds
# whose standard library the installed one was not made with (libc++).
# Included only with MORVANE_BUILD_TESTS, whose check this is.
include(GoogleTest)

option(MORVANE_GTEST_FROM_SOURCE "Compile GoogleTest from its source" ${CMAKE_CROSSCOMPILING})
if(MORVANE_GTEST_FROM_SOURCE)
  set(MORVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest source tree compiled for the target")
  if(NOT EXISTS "${MORVANE_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "MORVANE_BUILD_TESTS needs GoogleTest's source, not found in "
      "MORVANE_GTEST_SOURCE=${MORVANE_GTEST_SOURCE}: install Debian's googletest, set "
      "MORVANE_GTEST_SOURCE, or configure with -DMORVANE_BUILD_TESTS=OFF")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MORVANE_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # The source tree defines the GTest::gtest and GTest::gtest_main aliases.
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "MORVANE_BUILD_TESTS needs GoogleTest, not found: install "
      "libgtest-dev, or configure with -DMORVANE_BUILD_TESTS=OFF")
  endif()
endif()

# Registers every test of a GoogleTest binary with ctest. Natively the list
# is made when the binary is built, so that test runs side by side only read
# it; cross builds make it at test time (the first run after a build writes
# it), so that they need Wine only when tests are run.
# There, runs started side by side take turns at a list (a lock around each
# binary's), so that none reads a list another one is writing.
if(CMAKE_CROSSCOMPILING)
  set(MORVANE_GTEST_DISCOVERY PRE_TEST)
  set(lock "${PROJECT_BINARY_DIR}/gtest-lists.lock")
  file(WRITE "${PROJECT_BINARY_DIR}/gtest-list-lock.cmake" "file(LOCK \"${lock}\" TIMEOUT 600)\n")
  file(WRITE "${PROJECT_BINARY_DIR}/gtest-list-unlock.cmake" "file(LOCK \"${lock}\" RELEASE)\n")
  unset(lock)
else()
  set(MORVANE_GTEST_DISCOVERY POST_BUILD)
endif()
# A binary whose tests take the display (PROPERTIES RESOURCE_LOCK display)
# also takes its turn across runs (MORVANE_DISPLAY_TURN).
function(morvane_add_gtest target)
  string(REGEX MATCH "(^|;)RESOURCE_LOCK;display(;|$)" shows_windows "${ARGN}")
  if(shows_windows AND MORVANE_DISPLAY_TURN)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
      "${MORVANE_DISPLAY_TURN};${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  if(MORVANE_GTEST_DISCOVERY STREQUAL PRE_TEST)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                 "${PROJECT_BINARY_DIR}/gtest-list-lock.cmake")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE ${MORVANE_GTEST_DISCOVERY}
                       DISCOVERY_TIMEOUT 60 ${ARGN})
  if(MORVANE_GTEST_DISCOVERY STREQUAL PRE_TEST)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                 "${PROJECT_BINARY_DIR}/gtest-list-unlock.cmake")
  endif()
endfunction()
