// Inspects arbitrary bytes as an archive against a small library: header, manifest, rows,
// payload digests and the merge plan. Refusals (the backup's own errors) are expected; a crash,
// a sanitizer report or any other exception is a finding.
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "core/errors.h"
#include "features/library_backup/library_restore.h"

namespace {

struct Workspace {
  QString root;
  QString archive;
  Workspace() {
    char pattern[] = "/tmp/vantelo-backup-fuzz-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    const QString base = QString::fromLocal8Bit(dir);
    root = base + "/vantelo";
    archive = base + "/input.vantelobackup";
    QDir().mkpath(root + "/pack_videos");
    QFile video(root + "/pack_videos/a.mp4");
    if (!video.open(QIODevice::WriteOnly)) std::abort();
    video.write("abc");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Workspace workspace;
  {
    QFile file(workspace.archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  try {
    (void)vantelo::backup::inspectArchive(workspace.root, workspace.archive);
  } catch (const vantelo::VanteloError&) {
  }
  return 0;
}
