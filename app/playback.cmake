# Playback: the player ports, the player adapter and the playback coordinator.
vantelo_area_library(vantelo_playback
  SOURCES
    core/ports/media_player_controller.h
    core/ports/video_player_component.h
    core/ports/media_player_factory.h
    core/ports/media_player_factory.cpp
  LIBS
    vantelo_core Qt6::Widgets
)
