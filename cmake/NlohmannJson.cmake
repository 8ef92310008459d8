# Debian's header-only nlohmann/json (nlohmann-json3-dev), also for the cross
# and WebAssembly builds, where the headers are the same: its nlohmann/
# folder is copied into the build, so that the host's /usr/include, which
# holds it, never reaches another compiler. Gives the target
# morvane_nlohmann_json.
include_guard(GLOBAL)
# emscripten's platform searches its own system root alone: Debian's folder
# is named too.
find_path(MORVANE_NLOHMANN_JSON_INCLUDE NAMES nlohmann/json.hpp
          PATHS /usr/include /usr/local/include
          CMAKE_FIND_ROOT_PATH_BOTH
          DOC "Folder that holds nlohmann/json.hpp")
if(NOT MORVANE_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "the JSON writer needs nlohmann/json.hpp: install nlohmann-json3-dev or "
    "set MORVANE_NLOHMANN_JSON_INCLUDE to the folder that holds nlohmann/")
endif()
set(morvane_nlohmann_copy "${PROJECT_BINARY_DIR}/nlohmann-json")
file(COPY "${MORVANE_NLOHMANN_JSON_INCLUDE}/nlohmann" DESTINATION "${morvane_nlohmann_copy}")
add_library(morvane_nlohmann_json INTERFACE)
target_include_directories(morvane_nlohmann_json SYSTEM INTERFACE "${morvane_nlohmann_copy}")
