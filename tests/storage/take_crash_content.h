#pragma once

// The camera recordings the take crash test saves: take n's file has a size and bytes of its own,
// so a reader can tell a complete copy from a torn or mixed one.

#include <QByteArray>
#include <QString>

namespace vantelo::test {

inline QString crashTakeId(int n) { return QStringLiteral("take_%1").arg(n); }

inline QByteArray crashRecording(int n) {
  QByteArray data(300 * 1024 + (n % 5) * 200 * 1024, '\0');
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + n * 13) & 0xff);
  return data;
}

}  // namespace vantelo::test
