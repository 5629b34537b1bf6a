# What the program needs of the player before and beside it without loading libmpv: the
# application set-up that must precede the QApplication and the playback-timing channel.
add_library(vantelo_platform_player_setup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/player/player_application_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/playback_timing_component.cpp
)
target_include_directories(vantelo_platform_player_setup PUBLIC ${CMAKE_CURRENT_LIST_DIR}/player)
target_link_libraries(vantelo_platform_player_setup PUBLIC vantelo_core Qt6::Core QCoro6::Core)

# The video player component on libmpv: engine, frame sources, views, factory, the
# playback-timing channel and pitch-preserving playback.
add_library(vantelo_platform_player STATIC
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_properties.h
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_player_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_frame_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_software_frame_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_gl_frame_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_video_views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_overlay_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_video_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/mpv_video_player_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/stage_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/pitch_preserving_playback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/pitch_keeping_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/register_video_player.cpp
)
target_include_directories(vantelo_platform_player PUBLIC ${CMAKE_CURRENT_LIST_DIR}/player)
target_link_libraries(vantelo_platform_player
  PUBLIC vantelo_platform_player_setup vantelo_playback vantelo_core Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets QCoro6::Core
  PRIVATE PkgConfig::MPV)
