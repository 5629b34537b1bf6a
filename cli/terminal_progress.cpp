/*
 * Turns done/total reports into a line redrawn in place on a terminal. The two public factories
 * differ only in the text function they pass to one shared builder. Copies of the sink it returns
 * share one locked state, so concurrent reports cannot interleave and the line ends once.
 */
#include "terminal_progress.h"

#include <unistd.h>

#include <memory>
#include <mutex>

namespace vantelo::cli {

QString progressLineText(const QString& what, qint64 done, qint64 total) {
  // A total of zero or less counts as complete; otherwise the division truncates, so 999 of 1000
  // shows 99.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); };
  return QStringLiteral("%1 %2%  %3 / %4 MB").arg(what).arg(percent, 3).arg(mb(done), mb(total));
}

QString shareLineText(const QString& what, qint64 done, qint64 total) {
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  return QStringLiteral("%1 %2%").arg(what).arg(percent, 3);
}

namespace {

using LineText = QString (*)(const QString& what, qint64 done, qint64 total);

ProgressSink lineOnTerminal(const QString& what, std::FILE* stream, LineText lineText) {
  if (!stream || ::isatty(::fileno(stream)) != 1) return {};
  struct Line {
    std::mutex mutex;
    // No report from 0 upwards gives -1, so the first one is drawn even at 0.
    int shownPerMille = -1;
    bool ended = false;
  };
  auto line = std::make_shared<Line>();
  return [line, what, stream, lineText](qint64 done, qint64 total) {
    std::lock_guard lock(line->mutex);
    if (line->ended) return;
    // Rewritten only when the figure moves by a thousandth: a terminal is slow to draw.
    const int perMille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
    const bool end = done >= total;
    if (perMille == line->shownPerMille && !end) return;
    line->shownPerMille = perMille;
    const QByteArray text = lineText(what, done, total).toUtf8();
    // The carriage return goes back to the line's start, and the escape clears what a longer
    // earlier text would leave behind.
    std::fprintf(stream, "\r%s\033[K%s", text.constData(), end ? "\n" : "");
    std::fflush(stream);
    line->ended = end;
  };
}

}  // namespace

ProgressSink terminalProgress(const QString& what, std::FILE* stream) {
  return lineOnTerminal(what, stream, progressLineText);
}

ProgressSink terminalShareProgress(const QString& what, std::FILE* stream) {
  return lineOnTerminal(what, stream, shareLineText);
}

}  // namespace vantelo::cli
