// Reads arbitrary bytes as a manifest; one that is accepted must carry only safe record ids and
// encode again and read back to the same files and rows.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "features/library_backup/archive_reader.h"
#include "features/library_backup/backup_manifest.h"
#include "row_id_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantelo::backup;
  BackupArchive archive;
  try {
    archive = parseManifest(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  } catch (const vantelo::VanteloError&) {
    return 0;
  }
  vantelo::fuzz::requireSafeRowIds(archive.packs, archive.takes);
  const QByteArray again = encodeManifest(archive.files, archive.packs, archive.takes);
  const BackupArchive reread = parseManifest(again);
  bool same = reread.files.size() == archive.files.size() && reread.packs == archive.packs &&
              reread.takes == archive.takes;
  for (size_t i = 0; same && i < archive.files.size(); ++i) {
    same = reread.files[i].path == archive.files[i].path && reread.files[i].size == archive.files[i].size &&
           reread.files[i].sha256 == archive.files[i].sha256;
  }
  if (!same) {
    std::fprintf(stderr, "manifest round trip changed: %s\n", again.constData());
    std::abort();
  }
  return 0;
}
