# Debian's header-only stb (libstb-dev), also for the cross build, where the
# headers are the same: the folder is found on the host and given only to
# the targets that use it, since the host's /usr/include must not reach the
# cross compiler.
include_guard(GLOBAL)
# emscripten's platform searches its own system root alone: Debian's folder
# is named too.
find_path(MORVANE_STB_INCLUDE NAMES stb_image_write.h stb_rect_pack.h PATH_SUFFIXES stb
          PATHS /usr/include /usr/local/include
          CMAKE_FIND_ROOT_PATH_BOTH
          DOC "Folder of stb's headers (stb_image_write.h, stb_image.h, stb_rect_pack.h)")

# Stops the configuration, naming `option`, unless every one of the headers
# after it stands in MORVANE_STB_INCLUDE.
function(morvane_require_stb option)
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS "${MORVANE_STB_INCLUDE}/${header}")
      message(FATAL_ERROR "${option} needs stb's ${header}, not found in "
        "MORVANE_STB_INCLUDE=${MORVANE_STB_INCLUDE}: install libstb-dev, set "
        "MORVANE_STB_INCLUDE to the folder that holds it, or configure with -D${option}=OFF")
    endif()
  endforeach()
endfunction()
