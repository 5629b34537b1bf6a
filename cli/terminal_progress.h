#pragma once
// A progress line for long commands, on standard error and only when it is a terminal: a line
// rewritten in place ("导出备份  45%  920.0 / 2048.0 MB"), ended when the work reaches its total.
// Nothing at all is written when standard error is a file or a pipe, so scripts see only the
// command's own output.
#include <QString>
#include <cstdio>

#include "core/async/progress.h"

namespace vantelo::cli {

// The sink for a service call; empty (no reports asked for) when `stream` is not a terminal.
ProgressSink terminalProgress(const QString& what, std::FILE* stream = stderr);

// The text of one report, without the carriage return: "导出备份  45%  920.0 / 2048.0 MB".
QString progressLineText(const QString& what, qint64 done, qint64 total);

// The same line for work that is not counted in bytes (an analysis): "分析节拍  45%".
ProgressSink terminalShareProgress(const QString& what, std::FILE* stream = stderr);
QString shareLineText(const QString& what, qint64 done, qint64 total);

}  // namespace vantelo::cli
