# The native renderer of a generation and the PNG writer, shared by the
# layout tool (native) and by the demo's capture helper and tests (Windows).
# Included from tools/ and, until tools/ does so, from demo/.
if(NOT TARGET morvane_render)
  add_library(morvane_render STATIC "${CMAKE_CURRENT_LIST_DIR}/Render.cpp")
  target_include_directories(morvane_render PUBLIC
    "${CMAKE_CURRENT_LIST_DIR}" "${PROJECT_SOURCE_DIR}/demo")
  target_link_libraries(morvane_render PUBLIC packing)
  # Debian's header-only stb, also for the cross build; only this folder,
  # since the host's /usr/include must not reach the cross compiler.
  set(MORVANE_STB_INCLUDE /usr/include/stb CACHE PATH "Folder of stb_image_write.h")
  target_include_directories(morvane_render SYSTEM PRIVATE "${MORVANE_STB_INCLUDE}")
endif()
