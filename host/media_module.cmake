# The media module (libvantelo_media.so beside the program): the mpv player component, the camera
# capture component and the FFmpeg work of the beats and thumbnails channels, opened by the
# program on first use so that start-up does not load libmpv, the FFmpeg libraries and their
# dependencies.
# The module is made of the player's and the media services' objects themselves, linked against
# vantelo_app and the third-party libraries only: linking their static libraries would bring the
# application areas they depend on as archives, and the linker copies archive members into a
# shared object even where vantelo_app already defines them. This way every reference to the
# application resolves to the copy the program has loaded (one worker pool, one set of error
# types, one player factory registration); --no-undefined proves nothing is missing.
add_library(vantelo_media_module MODULE
  ${CMAKE_CURRENT_LIST_DIR}/media_module/media_module_entry.cpp
  $<TARGET_OBJECTS:vantelo_platform_camera>
  $<TARGET_OBJECTS:vantelo_platform_player>
  $<TARGET_OBJECTS:vantelo_platform_player_setup>
  $<TARGET_OBJECTS:vantelo_host_media>
  $<TARGET_OBJECTS:vantelo_host_local_files>
)
target_include_directories(vantelo_media_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/platform/player ${CMAKE_SOURCE_DIR}/platform/camera)
target_link_libraries(vantelo_media_module PRIVATE
  vantelo_app Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets QCoro6::Core PkgConfig::MPV PkgConfig::FFMPEG)
target_link_options(vantelo_media_module PRIVATE -Wl,--no-undefined)
set_target_properties(vantelo_media_module PROPERTIES
  OUTPUT_NAME vantelo_media
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host
  CXX_VISIBILITY_PRESET hidden)

# The program's side: the loader and the lazy factory and channel handlers over it.
add_library(vantelo_host_lazy_media STATIC
  ${CMAKE_CURRENT_LIST_DIR}/media_module/media_module_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_module/lazy_media_components.cpp
)
target_include_directories(vantelo_host_lazy_media PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_host_lazy_media PUBLIC vantelo_recording vantelo_core Qt6::Core Qt6::Gui QCoro6::Core PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(vantelo_host_lazy_media PRIVATE
  VANTELO_MEDIA_MODULE_FILE="$<TARGET_FILE_NAME:vantelo_media_module>"
  VANTELO_MODULE_DIR_FROM_BIN="${VANTELO_MODULE_DIR_FROM_BIN}")
