// An import's progress and its cancelling: the share copied never goes back and stays short of
// the whole until the pack is stored; cancelled at any point of the copy, the import fails with
// CopyCancelled and leaves the library as it was (no partial file, no video, no index change).
// Sizes cover the plain copy and the two-stream copy used for large files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <mutex>
#include <vector>

#include "core/async/progress.h"
#include "core/fs/file_copy.h"
#include "pack_repository_fixture.h"

namespace vantelo::test {
namespace {

constexpr qint64 kMiB = 1 << 20;

struct ImportSize {
  const char* name;
  qint64 bytes;
};

class ImportProgress : public PackRepositoryTest, public ::testing::WithParamInterface<ImportSize> {
 protected:
  QString bigSource() {
    const QString path = dir.filePath("sources/lesson.mp4");
    QDir().mkpath(dir.filePath("sources"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(kMiB, Qt::Uninitialized);
    for (qint64 i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) & 0xff);
    qint64 left = GetParam().bytes;
    while (left > 0) {
      const qint64 n = std::min<qint64>(left, block.size());
      EXPECT_EQ(file.write(block.constData(), n), n);
      left -= n;
    }
    return path;
  }
  // Everything under the library's root, by relative path.
  QStringList tree() const {
    QStringList out;
    QDir base(root);
    const std::function<void(const QString&)> walk = [&](const QString& at) {
      for (const QFileInfo& entry : QDir(at).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        out << base.relativeFilePath(entry.filePath());
        if (entry.isDir()) walk(entry.filePath());
      }
    };
    walk(root);
    out.sort();
    return out;
  }
};

struct Report {
  qint64 done;
  qint64 total;
  bool stored;  // the index on disk held the pack's title at the time of the report
};

TEST_P(ImportProgress, ReachesTheWholeOnlyOnceThePackIsStored) {
  await(repo->load());
  const QString source = bigSource();
  std::mutex mutex;
  std::vector<Report> reports;
  const QString index = indexPath();
  ProgressSink sink = [&](qint64 done, qint64 total) {
    const bool stored = QFile(index).exists() && readFile(index).contains("progress lesson");
    std::lock_guard lock(mutex);
    reports.push_back({done, total, stored});
  };
  const DancePack pack = await(repo->importVideo(source, "progress lesson", sink));
  ASSERT_GE(reports.size(), 2u);
  qint64 last = -1;
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, GetParam().bytes) << i;
    EXPECT_GE(reports[i].done, last) << i;
    last = reports[i].done;
    if (i + 1 < reports.size()) {
      EXPECT_LT(reports[i].done, reports[i].total) << i;
      EXPECT_FALSE(reports[i].stored) << i;
    }
  }
  EXPECT_EQ(reports.back().done, GetParam().bytes);
  EXPECT_TRUE(reports.back().stored);
  EXPECT_EQ(QFileInfo(pack.videoPath).size(), GetParam().bytes);
}

TEST_P(ImportProgress, ACancelledCopyLeavesTheLibraryAsItWas) {
  await(repo->load());
  imported("first.mp4", "first");  // a library with one pack already
  const QStringList before = tree();
  const QByteArray indexBefore = indexBytes();
  const QString source = bigSource();
  auto cancel = std::make_shared<CancelToken>();
  // The dancer presses cancel as the copy starts: the copy stops at its first step (for the
  // large file, inside the two-stream copy, whose second stream must stop too).
  int reports = 0;
  ProgressSink sink = [&](qint64, qint64) {
    ++reports;
    cancel->cancel();
  };
  EXPECT_THROW(await(repo->importVideo(source, "cancelled", sink, cancel)), fs::CopyCancelled);
  EXPECT_EQ(reports, 1) << "the copy went on after the cancel";
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(indexBytes(), indexBefore);
  EXPECT_EQ(repo->packs().size(), 1);
  // The library goes on as before.
  EXPECT_EQ(imported("second.mp4", "second").title, "second");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImportProgress,
                         ::testing::Values(ImportSize{"small", 3 * kMiB + 5}, ImportSize{"two_streams", 80 * kMiB + 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo::test
