# Media services of the host: audio extraction to WAV ("vantelo/beats"), cover pictures
# ("vantelo/thumbnails") and the local files bridge ("vantelo/local_files"), built on the FFmpeg
# libraries and Qt. The composition root calls their register functions.

# The local files bridge needs only Qt, so the program links it without the FFmpeg part.
add_library(vantelo_host_local_files STATIC
  ${CMAKE_CURRENT_LIST_DIR}/media/channel_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/local_files_bridge.cpp
)
target_include_directories(vantelo_host_local_files PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_host_local_files PUBLIC vantelo_core Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core)

add_library(vantelo_host_media STATIC
  ${CMAKE_CURRENT_LIST_DIR}/media/ffmpeg_handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/media_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/wav_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/audio_decode_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/beat_audio_extractor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/audio_envelope_extractor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/video_thumbnail_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/video_file_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/beats_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media/thumbnails_channel.cpp
)
target_include_directories(vantelo_host_media PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_host_media
  PUBLIC vantelo_host_local_files vantelo_core Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core
  PRIVATE PkgConfig::FFMPEG)
# Only the file that answers "appInfo" sees the version, so a new build number rebuilds one file.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/media/local_files_bridge.cpp PROPERTIES
  COMPILE_DEFINITIONS "VANTELO_VERSION=\"${PROJECT_VERSION}\";VANTELO_BUILD=\"${VANTELO_BUILD_NUMBER}\"")
