# The camera capture component on FFmpeg's capture devices (libavdevice) with H.264 MP4
# recording; built into the media module like the player.
add_library(vantelo_platform_camera STATIC
  ${CMAKE_CURRENT_LIST_DIR}/camera/camera_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera/device_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera/mp4_h264_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera/camera_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera/ffmpeg_camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera/ffmpeg_camera_factory.cpp
)
target_include_directories(vantelo_platform_camera PUBLIC ${CMAKE_CURRENT_LIST_DIR}/camera)
target_link_libraries(vantelo_platform_camera
  PUBLIC vantelo_recording vantelo_core Qt6::Gui QCoro6::Core
  PRIVATE PkgConfig::FFMPEG)
