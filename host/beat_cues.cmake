# The beat-cue engine (click voices mixed on one audio output stream) and its channel handler.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(vantelo_host_beat_cues STATIC
  ${CMAKE_CURRENT_LIST_DIR}/beat_cues/click_sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beat_cues/beat_cue_mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beat_cues/offline_beat_cue_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beat_cues/port_audio_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beat_cues/beat_cue_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beat_cues/beat_cue_bridge.cpp
)
target_include_directories(vantelo_host_beat_cues PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_host_beat_cues PUBLIC vantelo_core Qt6::Core QCoro6::Core
  PRIVATE PkgConfig::PORTAUDIO PkgConfig::ALSA)
