# What Morvane's own targets share, set per target so that nothing reaches
# the targets of a project that takes Morvane in, nor GoogleTest built from
# source beside them.
include_guard(GLOBAL)
include(GNUInstallDirs)

# C++20 without extensions, the warnings (errors with MORVANE_WERROR), and
# paths baked in through __FILE__ (the framework's error box shows one) given
# relative to the source tree, never as the building machine's path.
function(morvane_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  target_compile_features(${target} PRIVATE cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  # Not for windres, which compiles the .rc sources.
  set(c_family "$<COMPILE_LANGUAGE:C,CXX>")
  target_compile_options(${target} PRIVATE
    "$<${c_family}:-Wall;-Wextra;-Wpedantic>"
    "$<$<AND:${c_family},$<BOOL:${MORVANE_WERROR}>>:-Werror>"
    "$<${c_family}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")
endfunction()

# morvane_target_defaults for every target defined in `dir` and the folders
# below it that belong to this source tree. Called once, at the end of the
# top CMakeLists.txt, so that a target added anywhere in the tree gets the
# same flags without repeating a call beside it.
function(morvane_apply_target_defaults dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    morvane_target_defaults(${target})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE own)
    if(own)
      morvane_apply_target_defaults("${subdir}")
    endif()
  endforeach()
endfunction()

# Makes `target` a library of the package: Morvane::<name> in the build tree
# (as find_package gives it), C++20 for whoever links it, and `headers` (in
# the calling folder) reachable as <morvane/Header.h>, both from the build
# tree and, with MORVANE_INSTALL, from include/morvane/ of an install. In the
# build tree each header is a one-line forward to its source, so a header is
# never seen twice under two names. The folder itself stays on the include
# path of the build tree for Morvane's own sources.
function(morvane_package_library target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" HEADERS)
  add_library(Morvane::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_compile_features(${target} ${scope} cxx_std_20)

  set(forwards "${CMAKE_CURRENT_BINARY_DIR}/morvane-include")
  foreach(header IN LISTS arg_HEADERS)
    set(source "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "morvane_package_library(${target}): no header ${source}")
    endif()
    file(CONFIGURE OUTPUT "${forwards}/morvane/${header}"
         CONTENT "#include \"${source}\"\n" @ONLY)
  endforeach()
  target_include_directories(${target} ${scope}
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>"
    "$<BUILD_INTERFACE:${forwards}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")

  if(MORVANE_INSTALL)
    install(FILES ${arg_HEADERS} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/morvane")
    install(TARGETS ${target} EXPORT MorvaneTargets
            ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
            OBJECTS DESTINATION "${CMAKE_INSTALL_LIBDIR}/morvane-objects")
  endif()
endfunction()
