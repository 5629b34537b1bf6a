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
    features/practice/presentation/screens/practice_shortcuts.cpp
    features/practice/presentation/controller/compare_rules.cpp
    features/practice/presentation/controller/practice_compare_state.h
    features/practice/presentation/controller/practice_compare.cpp
    features/practice/presentation/screens/practice_compare_wiring.cpp
    features/practice/presentation/widgets/practice_mode_tabs.cpp
    features/practice/presentation/widgets/compare_offset_bar.cpp
    features/practice/presentation/widgets/compare_stage_side.cpp
    features/practice/presentation/controller/practice_angles_state.h
    features/practice/presentation/controller/practice_angles.cpp
    features/practice/presentation/controller/practice_progress.cpp
    features/practice/presentation/controller/practice_annotations_part.cpp
    features/practice/presentation/widgets/progress_matrix_sheet.cpp
    features/practice/presentation/widgets/angles_strip.cpp
    features/practice/presentation/screens/practice_angles_intents.cpp
    features/practice_annotations/presentation/annotation_sheet_model.cpp
    features/practice_annotations/presentation/annotation_editor.cpp
    features/practice_annotations/presentation/annotation_sheet.cpp
    features/practice/presentation/controller/practice_beats_services.h
    features/practice/presentation/controller/practice_beats_state.h
    features/practice/presentation/controller/practice_beats.cpp
    features/practice/presentation/controller/practice_controller_lead_in.cpp
    features/practice/presentation/screens/practice_beats_wiring.cpp
    features/practice/presentation/widgets/tap_tempo.cpp
    features/practice/presentation/widgets/bpm_picker_sheet.cpp
    features/practice/presentation/widgets/eight_count_strip.cpp
    features/practice/presentation/widgets/eight_count_cell.cpp
    features/practice/presentation/widgets/beats_strip.cpp
    features/practice/presentation/widgets/beats_dialogs.cpp
    features/practice/presentation/widgets/count_hud.cpp
    # Follow mode (recording part)
    features/practice/presentation/controller/practice_follow.cpp
    # Takes against the reference: comparison with a take and the ghost overlay.
    features/practice/presentation/controller/take_compare_rules.cpp
    features/practice/presentation/controller/practice_compare_takes.cpp
    features/practice/presentation/controller/practice_ghost_state.h
    features/practice/presentation/controller/practice_ghost.cpp
    features/practice/presentation/widgets/ghost_overlay.cpp
    features/practice/presentation/widgets/ghost_offset_bar.cpp
    features/practice/presentation/controller/practice_follow_state.h
    features/practice/presentation/controller/practice_controller_follow.cpp
    features/practice/presentation/screens/practice_follow_wiring.cpp
    features/practice/presentation/screens/practice_window_lifecycle.cpp
    features/practice/presentation/widgets/practice_follow_stage.cpp
    features/practice/presentation/widgets/practice_follow_controls.cpp
    # The timeline's waveform and eight-count marks.
    features/practice/presentation/controller/practice_waveform_state.h
    features/practice/presentation/controller/practice_waveform.cpp
    features/practice/presentation/widgets/timeline_waveform.cpp
    # The soft sync's rate nudge of the followers.
    features/practice/presentation/controller/follower_rate_nudge.cpp
  LIBS
    vantelo_core vantelo_ui vantelo_guide vantelo_domain vantelo_playback vantelo_storage vantelo_media
    vantelo_beats vantelo_recording_ui vantelo_recording vantelo_waveform
    Qt6::Widgets QCoro6::Core
)
