# Builds and runs the consumer project one way (cmake -P, called by ctest),
# in a new folder below WORK_BASE that only this run knows (as mkdtemp makes
# one), removed when the check passes:
#   MODE=FindPackage      install BUILD into the folder, configure consumer/
#                         against that install with find_package; a project
#                         asking for a version of another major number
#                         (0.9, 2.0) is refused
#   MODE=AddSubdirectory  configure consumer/ with SOURCE as its subproject,
#                         GoogleTest and Google Benchmark made unfindable
#   MODE=PkgConfig        install BUILD into the folder, compile
#                         consumer/Consumer.cpp with the flags that its
#                         morvane-packing.pc gives, no CMake involved
# Then runs the programs (through EMULATOR, if given) on EXPECTED.
# Compiler, flags and generator are the calling build's (CXX, CC, CXX_FLAGS,
# LINKER_FLAGS, BUILD_TYPE, GENERATOR, MAKE_PROGRAM, TOOLCHAIN), so the
# consumer links what that build made.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

file(MAKE_DIRECTORY "${WORK_BASE}")
execute_process(COMMAND mktemp -d "${WORK_BASE}/${MODE}.XXXXXX"
  OUTPUT_VARIABLE WORK OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot make a folder in ${WORK_BASE}")
endif()
set(PREFIX "${WORK}/prefix")
if(NOT MODE STREQUAL AddSubdirectory)
  run("${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}")
endif()

set(consumer "${CMAKE_CURRENT_LIST_DIR}/consumer")
set(WORK "${WORK}/build")
file(MAKE_DIRECTORY "${WORK}")

if(MODE STREQUAL PkgConfig)
  set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
  run(pkg-config --atleast-version=1.0 morvane-packing)
  foreach(part cflags libs)
    execute_process(COMMAND pkg-config --${part} morvane-packing
      OUTPUT_VARIABLE ${part} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "pkg-config --${part} morvane-packing failed")
    endif()
    separate_arguments(${part} UNIX_COMMAND "${${part}}")
  endforeach()
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
  run("${CXX}" ${cxx_flags} -std=c++20 ${cflags} "${consumer}/Consumer.cpp"
      -o "${WORK}/consumer${EXE_SUFFIX}" ${libs} ${linker_flags})
else()
  set(args -S "${consumer}" -B "${WORK}" -G "${GENERATOR}"
           "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  if(TOOLCHAIN)
    # A cross build finds packages only below its root path: name the
    # package's folder itself.
    list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
                     "-DMorvane_DIR=${PREFIX}/${LIBDIR}/cmake/Morvane")
  else()
    list(APPEND args "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${CC}"
                     "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
                     "-DCMAKE_PREFIX_PATH=${PREFIX}")
  endif()
  if(MODE STREQUAL AddSubdirectory)
    list(APPEND args "-DMORVANE_CONSUMER_SUBDIRECTORY=${SOURCE}"
                     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
  elseif(NOT MODE STREQUAL FindPackage)
    message(FATAL_ERROR "unknown MODE '${MODE}'")
  endif()
  run("${CMAKE_COMMAND}" ${args})
  run("${CMAKE_COMMAND}" --build "${WORK}")
endif()

if(MODE STREQUAL FindPackage)
  # 1.x is compatible with 1.0 only: the version file refuses the others.
  get_filename_component(folder "${WORK}" DIRECTORY)
  foreach(wanted 0.9 2.0)
    set(asking "${folder}/asking-${wanted}")
    file(WRITE "${asking}/CMakeLists.txt"
      "cmake_minimum_required(VERSION 3.25)\nproject(Asking LANGUAGES NONE)\n"
      "find_package(Morvane ${wanted} REQUIRED)\n")
    set(where "-DCMAKE_PREFIX_PATH=${PREFIX}")
    if(TOOLCHAIN)
      set(where "-DMorvane_DIR=${PREFIX}/${LIBDIR}/cmake/Morvane")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${asking}" -B "${asking}/build"
                            -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "${where}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
    if(result EQUAL 0)
      message(FATAL_ERROR "find_package(Morvane ${wanted}) accepted the installed version")
    endif()
    string(FIND "${err}" "compatible with requested version" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "find_package(Morvane ${wanted}) failed, but not on the version: ${err}")
    endif()
  endforeach()
endif()

run(${EMULATOR} "${WORK}/consumer${EXE_SUFFIX}" "${DRIVE}${EXPECTED}")
if(EXISTS "${WORK}/heap_consumer${EXE_SUFFIX}")
  run(${EMULATOR} "${WORK}/heap_consumer${EXE_SUFFIX}")
elseif(EXPECT_HEAP AND NOT MODE STREQUAL PkgConfig)
  message(FATAL_ERROR "no heap_consumer was built: the package has no Morvane::heap")
endif()
if(EXISTS "${WORK}/vellix_consumer${EXE_SUFFIX}")
  run(${EMULATOR} "${WORK}/vellix_consumer${EXE_SUFFIX}")
elseif(EXPECT_VELLIX)
  message(FATAL_ERROR "no vellix_consumer was built: the package has no Morvane::vellix")
endif()
get_filename_component(folder "${WORK}" DIRECTORY)
file(REMOVE_RECURSE "${folder}")
