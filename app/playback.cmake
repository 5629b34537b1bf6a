# Playback: the player ports, the player adapter, its view and the playback coordinator.
vantelo_area_library(vantelo_playback
  SOURCES
    core/ports/media_player_controller.h
    core/ports/start_sound_shift.h
    core/ports/video_stage_layout.cpp
    core/ports/video_player_component.h
    core/ports/media_player_factory.h
    core/ports/media_player_factory.cpp
    core/ports/video_source_rejected.h
    infrastructure/media/playback/playback_messages.h
    infrastructure/media/playback/video_player_adapter.cpp
    infrastructure/media/playback/video_player_backends.cpp
    infrastructure/media/playback/video_stage_view.cpp
    features/practice/application/services/playback_coordinator.cpp
  LIBS
    vantelo_core vantelo_domain Qt6::Widgets
)
