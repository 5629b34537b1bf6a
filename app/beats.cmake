# Beats: the on-device tempo analysis and its service, the beat-cue planner and controller.
vantelo_area_library(vantelo_beats
  SOURCES
    infrastructure/analysis/local_bpm_analyzer.cpp
    features/practice/application/services/beat_analysis_service.cpp
    features/practice/domain/entities/beat_cue_plan.cpp
    infrastructure/media/playback/beat_cue_controller.cpp
  LIBS
    vantelo_core Qt6::Core QCoro6::Core
)
