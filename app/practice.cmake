# Practice workspace: the session record, its view model, the practice screen and its pieces.
vantelo_area_library(vantelo_practice
  SOURCES
    features/practice/presentation/view_models/practice_view_model.cpp
    features/practice/presentation/controller/practice_clock.cpp
    features/practice/presentation/controller/practice_workspace.h
    features/practice/presentation/controller/practice_state.h
    features/practice/presentation/controller/practice_controller.cpp
    features/practice/presentation/controller/practice_controller_open.cpp
    features/practice/presentation/controller/practice_controller_persist.cpp
    features/practice/presentation/controller/practice_controller_transport.cpp
    features/practice/presentation/controller/practice_controller_loop.cpp
    features/practice/presentation/controller/practice_controller_controls.cpp
    features/practice/presentation/controller/practice_speed.cpp
    features/practice/presentation/controller/practice_slots.cpp
    features/practice/presentation/controller/practice_training.cpp
    features/practice/presentation/screens/practice_format.cpp
    features/practice/presentation/screens/practice_messages.h
    features/practice/presentation/screens/practice_intents.cpp
    features/practice/presentation/screens/practice_screen.cpp
    features/practice/presentation/screens/practice_screen_keys.cpp
    features/practice/presentation/screens/practice_app_bar.cpp
    features/practice/presentation/screens/practice_layout_view.cpp
    features/practice/presentation/screens/practice_stage.cpp
    features/practice/presentation/screens/practice_services.cpp
    features/practice/presentation/widgets/loop_range_sheet.cpp
    features/practice/presentation/widgets/practice_timeline.cpp
    features/comparison/zoomable_video.cpp
    features/practice/presentation/widgets/slots_strip.cpp
    features/practice/presentation/widgets/slot_dialog.cpp
    features/practice/presentation/widgets/slot_long_press_panel.cpp
    features/practice/presentation/widgets/training_plan_sheet.cpp
    # Follow mode (recording part)
    features/practice/presentation/controller/practice_follow.cpp
  LIBS
    vantelo_core vantelo_ui vantelo_guide vantelo_domain vantelo_playback vantelo_storage vantelo_media
    vantelo_recording_ui vantelo_recording
    Qt6::Widgets QCoro6::Core
)
