# Domain records: packs and their members, the beat grid, takes and their time mapping,
# annotations and the pure training rules. Plain values with JSON forms; no widgets, no I/O.
vantelo_area_library(vantelo_domain
  SOURCES
    core/time/time_mapping.cpp
    core/time/recording_alignment.cpp
    features/comparison/video_focus.cpp
    features/media_library/domain/entities/pack_angle.cpp
    features/media_library/domain/entities/practice_slot.cpp
    features/media_library/domain/entities/progress_cell.cpp
    features/media_library/domain/entities/training_plan.cpp
    features/media_library/domain/entities/video_focus_map.cpp
    features/media_library/domain/entities/dance_pack.cpp
    features/practice/domain/entities/beat_segment.cpp
    features/practice/domain/entities/pack_beats.cpp
    features/practice/domain/entities/eight_count.cpp
    features/practice/domain/entities/audio_envelope.h
    features/practice/domain/entities/eight_count_marks.cpp
    features/practice/domain/entities/practice_session.cpp
    features/practice/domain/entities/training_plan.cpp
    features/practice/domain/entities/slot_operations.cpp
    features/practice_annotations/practice_annotation.cpp
    features/practice_annotations/annotation_statistics.cpp
    features/recording/domain/practice_take.cpp
    features/recording/data/practice_take_dto.cpp
  LIBS
    vantelo_core
)
