# Recording: the camera port, the camera handle of a follow recording, the recording state
# machine and the clock alignment of takes.
vantelo_area_library(vantelo_recording
  SOURCES
    core/ports/camera_component.h
    core/ports/camera_component.cpp
    core/ports/recording_clock.h
    core/ports/recording_clock.cpp
    core/async/shared_operation.h
    core/ports/follow_cam_handle.h
    features/recording/presentation/reference_clock_sample.cpp
    features/recording/presentation/recording_view_model.cpp
    features/recording/presentation/pack_take_list.cpp
    infrastructure/media/recording/camera_recorder.cpp
  LIBS
    vantelo_playback vantelo_domain vantelo_core Qt6::Gui QCoro6::Core
)

# The follow recording's screen pieces: the stage, the selfie picture, the countdown overlay
# and the take history.
vantelo_area_library(vantelo_recording_ui
  SOURCES
    features/recording/presentation/widgets/recording_countdown_overlay.cpp
    features/recording/presentation/widgets/follow_recording_stage.cpp
    features/recording/presentation/widgets/camera_error_text.cpp
    features/recording/presentation/widgets/follow_selfie_pip.cpp
    features/recording/presentation/widgets/take_history_sheet.cpp
    features/recording/presentation/widgets/follow_review_sheet.cpp
  LIBS
    vantelo_recording vantelo_playback vantelo_ui vantelo_core Qt6::Widgets QCoro6::Core
)
