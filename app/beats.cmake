# Beats: the on-device tempo analysis (pure computation, also used by the fuzzers and the
# benchmarks on its own), its service, and the beat-cue planner and controller.
vantelo_area_library(vantelo_beats_analysis
  SOURCES
    infrastructure/analysis/local_bpm_analyzer.cpp
    infrastructure/analysis/bar_finder.cpp
  LIBS
    vantelo_core
)
vantelo_area_library(vantelo_beats
  SOURCES
    features/practice/application/services/beat_analysis_service.cpp
    features/practice/application/services/beat_messages.h
    features/practice/domain/entities/beat_cue_plan.cpp
    features/practice/application/services/beat_cue_controller.cpp
    features/practice/application/services/playback_start_delay.cpp
  LIBS
    vantelo_beats_analysis vantelo_core Qt6::Core QCoro6::Core
)
# The onset curve's FFT loops are the analysis's whole cost; let the compiler vectorise them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/infrastructure/analysis/local_bpm_analyzer.cpp
  PROPERTIES COMPILE_OPTIONS "-O3")
