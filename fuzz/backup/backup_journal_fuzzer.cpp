// Reads arbitrary bytes as a restore journal; one that is accepted must write and read back to
// the same journal, and its token must be safe to put into a file name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/errors.h"
#include "core/json/json_io.h"
#include "features/library_backup/restore_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantelo;
  using namespace vantelo::backup;
  RestoreJournal journal;
  try {
    journal = parseJournal(parseJson(std::string_view(reinterpret_cast<const char*>(data), size)),
                           QStringLiteral("vantelo"));
  } catch (const VanteloError&) {
    return 0;
  }
  if (journal.token.contains(u'/') || journal.token.contains(u'.')) std::abort();
  const QByteArray text = encodeJournal(journal);
  const RestoreJournal again = parseJournal(parseJson(text.toStdString()), QStringLiteral("vantelo"));
  if (again.token != journal.token || again.hadRoot != journal.hadRoot || again.phase != journal.phase) {
    std::fprintf(stderr, "journal round trip changed: %s\n", text.constData());
    std::abort();
  }
  return 0;
}
