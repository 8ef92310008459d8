# The native renderer of a generation and the PNG writer, shared by the
# layout tool (native) and by the demo's capture helper and tests (Windows).
# Included from tools/ and, until tools/ does so, from demo/.
if(NOT TARGET morvane_render)
  add_library(morvane_render STATIC "${CMAKE_CURRENT_LIST_DIR}/Render.cpp")
  target_include_directories(morvane_render PUBLIC
    "${CMAKE_CURRENT_LIST_DIR}" "${PROJECT_SOURCE_DIR}/demo")
  target_link_libraries(morvane_render PUBLIC packing)
endif()
