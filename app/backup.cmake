# Library backup: export to one self-checking archive, inspection, journaled restore and the
# recovery of an interrupted restore. Digests and random tokens come from OpenSSL.
# vantelo_backup_core holds the blocking operations (no coroutines, so the fuzzers link it
# alone); vantelo_backup adds LibraryBackupService, which runs them on workers.
vantelo_area_library(vantelo_backup_core
  SOURCES
    features/library_backup/archive_reader.cpp
    features/library_backup/archive_writer.cpp
    features/library_backup/backup_manifest.cpp
    features/library_backup/backup_archive.h
    features/library_backup/backup_constants.h
    features/library_backup/backup_failure.h
    features/library_backup/backup_messages.h
    features/library_backup/backup_preview.h
    features/library_backup/backup_results.h
    features/library_backup/bounded_file.cpp
    features/library_backup/current_indexes.cpp
    features/library_backup/digest_pump.cpp
    features/library_backup/exclusive_run.cpp
    features/library_backup/export_target.cpp
    features/library_backup/folder_clone.cpp
    features/library_backup/fs_probe.cpp
    features/library_backup/library_checks.cpp
    features/library_backup/library_export.cpp
    features/library_backup/library_inventory.cpp
    features/library_backup/library_restore.cpp
    features/library_backup/library_snapshot.cpp
    features/library_backup/logical_path.cpp
    features/library_backup/merge_plan.cpp
    features/library_backup/restore_journal.cpp
    features/library_backup/restore_paths.cpp
    features/library_backup/restore_recovery.cpp
    features/library_backup/backup_step_hook.cpp
    features/library_backup/row_codecs.cpp
    features/library_backup/row_kind.h
    features/library_backup/row_mapping.cpp
    features/library_backup/secure_token.cpp
    features/library_backup/sha256_digest.cpp
  LIBS
    vantelo_domain vantelo_core OpenSSL::Crypto Qt6::Core
)

vantelo_area_library(vantelo_backup
  SOURCES
    features/library_backup/library_backup_service.cpp
    features/library_backup/interrupted_work.cpp
  LIBS
    vantelo_backup_core vantelo_storage vantelo_core Qt6::Core Qt6::Concurrent QCoro6::Core
)
