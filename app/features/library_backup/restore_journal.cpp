/*
 * Stores and reads back the progress of a restore. writeJournal encodes the state, flushes it to a
 * pending file and renames that over the journal, so a reader finds the old state or the new one,
 * not half of either. readJournal goes the other way and accepts only what parseJournal has
 * checked field by field.
 */
#include "features/library_backup/restore_journal.h"

#include "core/fs/durable_file.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/bounded_file.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/secure_token.h"

namespace vantelo::backup {

QString phaseName(RestorePhase phase) {
  switch (phase) {
    case RestorePhase::Prepared:
      return QStringLiteral("prepared");
    case RestorePhase::OriginalMoved:
      return QStringLiteral("original_moved");
    case RestorePhase::Committed:
      return QStringLiteral("committed");
  }
  // Reached only by a value outside the enum; parseJournal refuses the empty name.
  return {};
}

QByteArray encodeJournal(const RestoreJournal& journal) {
  Json object = Json::object();
  object["schemaVersion"] = kSchemaVersion;
  object["rootName"] = journal.rootName.toStdString();
  object["token"] = journal.token.toStdString();
  object["hadRoot"] = journal.hadRoot;
  object["phase"] = phaseName(journal.phase).toStdString();
  return QByteArray::fromStdString(dumpJson(object));
}

void writeJournal(const RestorePaths& paths, const RestoreJournal& journal) {
  const QString pending = paths.journalPending();
  const EntryKind kind = entryKind(pending);
  // A regular file left by an interrupted write is accepted and overwritten; any other kind of
  // entry stops the write.
  if (kind != EntryKind::Missing && kind != EntryKind::RegularFile) {
    failInvalidJournal(QStringLiteral("恢复临时日志不是普通文件"));
  }
  fs::writeFileSynced(pending, encodeJournal(journal));
  // Reached between flush and rename, when the new phase is on disk but the journal still shows
  // the previous state.
  reachBackupStep(journal.phase == RestorePhase::Prepared        ? "journal_pending_prepared"
                  : journal.phase == RestorePhase::OriginalMoved ? "journal_pending_original_moved"
                                                                 : "journal_pending_committed");
  fs::renameDurably(pending, paths.journal());
}

RestoreJournal parseJournal(const Json& value, const QString& rootName) {
  // Must not return: the lines after each check dereference the pointers it has tested.
  const auto invalid = [] { failInvalidJournal(QStringLiteral("恢复日志无效，文件保持原样，请先保留备份")); };
  if (!value.is_object()) invalid();
  // Gives null for a missing key, so each check below covers absence and wrong type together.
  const auto field = [&](const char* key) -> const Json* {
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
  };
  const Json* version = field("schemaVersion");
  const Json* name = field("rootName");
  const Json* token = field("token");
  const Json* hadRoot = field("hadRoot");
  const Json* phase = field("phase");
  if (!version || !version->is_number() || *version != kSchemaVersion) invalid();
  // Ties the journal to this library: one naming another folder is refused.
  if (!name || !name->is_string() || qstr(name->get<std::string>()) != rootName) invalid();
  if (!token || !token->is_string() || !isToken(qstr(token->get<std::string>()))) invalid();
  if (!hadRoot || !hadRoot->is_boolean()) invalid();
  if (!phase || !phase->is_string()) invalid();
  // The phase starts at its default, Prepared, and is set from the text below; an unknown name is
  // refused instead of keeping that default.
  RestoreJournal journal{rootName, qstr(token->get<std::string>()), hadRoot->get<bool>()};
  const QString phaseText = qstr(phase->get<std::string>());
  if (phaseText == QStringLiteral("prepared")) {
    journal.phase = RestorePhase::Prepared;
  } else if (phaseText == QStringLiteral("original_moved")) {
    journal.phase = RestorePhase::OriginalMoved;
  } else if (phaseText == QStringLiteral("committed")) {
    journal.phase = RestorePhase::Committed;
  } else {
    invalid();
  }
  return journal;
}

std::optional<RestoreJournal> readJournal(const RestorePaths& paths) {
  const EntryKind kind = entryKind(paths.journal());
  // No journal is the ordinary case and no error.
  if (kind == EntryKind::Missing) return std::nullopt;
  if (kind != EntryKind::RegularFile) failInvalidJournal(QStringLiteral("恢复日志不是普通文件，未修改练习库"));
  return parseJournal(readBoundedJson(paths.journal()), paths.rootName());
}

}  // namespace vantelo::backup
