# Local storage: the atomic index writer, the owned media paths, the cover service, and the
# pack and take repositories built on them.
vantelo_area_library(vantelo_storage
  SOURCES
    infrastructure/storage/atomic_file_ops.cpp
    infrastructure/storage/atomic_json_store.cpp
    infrastructure/storage/interrupted_leftovers.cpp
    infrastructure/storage/owned_media_path.cpp
    infrastructure/storage/storage_root.cpp
    infrastructure/media/thumbnails/video_thumbnail_service.cpp
    features/media_library/data/library_messages.h
    infrastructure/media/probe/channel_video_probe.cpp
    features/media_library/data/repositories/legacy_library_migration.cpp
    features/media_library/data/repositories/missing_video_repair.cpp
    features/media_library/data/repositories/index_prefetch.cpp
    features/media_library/data/repositories/video_source_check.cpp
    features/media_library/data/repositories/local_pack_repository.cpp
    features/media_library/data/repositories/pack_media_steps.cpp
    features/media_library/data/repositories/pack_index_text.cpp
    features/recording/data/take_recovery_note.cpp
    features/recording/data/local_take_repository.cpp
  LIBS
    vantelo_core vantelo_domain
)
