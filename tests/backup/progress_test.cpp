// Progress of export, check and restore: reports never go back, stay short of the total while
// the work runs, and reach it exactly once, when the work has ended (the archive in place, the
// restore committed); work that fails never claims to be done.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <vector>

#include "backup_fixture.h"
#include "features/library_backup/library_backup_service.h"
#include "core/errors.h"
#include "support/test_support.h"

namespace vantelo::backup::test {
namespace {

struct Report {
  qint64 done;
  qint64 total;
  bool targetExists;  // what the check below saw at the time of the report
};

// Records every report with whatever `probe` says at that moment (called on the worker).
class Recorder {
 public:
  explicit Recorder(std::function<bool()> probe = [] { return false; }) : _probe(std::move(probe)) {}
  ProgressSink sink() {
    return [this](qint64 done, qint64 total) {
      std::lock_guard lock(_mutex);
      _reports.push_back({done, total, _probe()});
    };
  }
  std::vector<Report> reports() {
    std::lock_guard lock(_mutex);
    return _reports;
  }

 private:
  std::function<bool()> _probe;
  std::mutex _mutex;
  std::vector<Report> _reports;
};

// Shared shape of a finished operation's reports.
void expectRunsUpToTheEnd(const std::vector<Report>& reports, qint64 expectedTotal) {
  ASSERT_GE(reports.size(), 2u);
  qint64 last = -1;
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, expectedTotal) << i;
    EXPECT_GE(reports[i].done, last) << "went back at report " << i;
    last = reports[i].done;
    if (i + 1 < reports.size()) {
      EXPECT_LT(reports[i].done, reports[i].total) << "done before the end, report " << i;
    }
  }
  EXPECT_EQ(reports.back().done, expectedTotal);
}

qint64 mediaBytes(const QString& root) {
  qint64 total = 0;
  for (const char* folder : {"pack_videos", "pack_covers", "follow_recordings"}) {
    QDir dir(root + u'/' + QString::fromLatin1(folder));
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) total += file.size();
  }
  return total;
}

class BackupProgress : public BackupFixture {};

TEST_F(BackupProgress, ExportReachesTheTotalOnlyOnceTheArchiveIsInPlace) {
  buildSampleLibrary();
  // Large enough for several chunks of the copy.
  writeBytes(media("pack_videos/pack_2.mp4"), contentBytes(5 * 1024 * 1024 + 17, 4));
  const QString target = out("lib.vantelobackup");
  Recorder recorder([&] { return QFileInfo::exists(target); });
  LibraryBackupService service(root());
  vantelo::test::await(service.exportTo(target, recorder.sink()));
  const std::vector<Report> reports = recorder.reports();
  expectRunsUpToTheEnd(reports, mediaBytes(root()));
  EXPECT_TRUE(reports.back().targetExists);
  for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].targetExists) << i;
}

TEST_F(BackupProgress, CheckAndRestoreCountTheArchivesMediaAndEndWithTheCommit) {
  buildSampleLibrary();
  writeBytes(media("pack_videos/pack_2.mp4"), contentBytes(3 * 1024 * 1024 + 5, 6));
  const qint64 total = mediaBytes(root());
  const QString archive = out("lib.vantelobackup");
  LibraryBackupService source(root());
  vantelo::test::await(source.exportTo(archive));

  const QString other = QFileInfo(root()).absolutePath() + QStringLiteral("/restored/vantelo");
  LibraryBackupService target(other);
  Recorder checked;
  vantelo::test::await(target.inspect(archive, checked.sink()));
  expectRunsUpToTheEnd(checked.reports(), total);

  Recorder restored([&] { return QFileInfo::exists(other + QStringLiteral("/packs_index.json")); });
  vantelo::test::await(target.restore(archive, restored.sink()));
  const std::vector<Report> reports = restored.reports();
  expectRunsUpToTheEnd(reports, total);
  // The library is in place when the total is reported, and not before.
  EXPECT_TRUE(reports.back().targetExists);
  for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].targetExists) << i;
}

TEST_F(BackupProgress, AFailedCheckNeverReportsTheTotal) {
  buildSampleLibrary();
  const QString archive = out("lib.vantelobackup");
  LibraryBackupService service(root());
  vantelo::test::await(service.exportTo(archive));
  // The last byte of the archive's media changed: the check fails at the end.
  QFile file(archive);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(file.size() - 1));
  const char last = file.read(1).at(0);
  ASSERT_TRUE(file.seek(file.size() - 1));
  file.write(QByteArray(1, static_cast<char>(last ^ 0x5a)));
  file.close();

  Recorder recorder;
  EXPECT_THROW(vantelo::test::await(service.inspect(archive, recorder.sink())), LibraryBackupException);
  for (const Report& report : recorder.reports()) EXPECT_LT(report.done, report.total);
}

}  // namespace
}  // namespace vantelo::backup::test
