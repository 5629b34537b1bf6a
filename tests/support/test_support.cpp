#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>
#include <stdexcept>

namespace vantelo::test {

QString writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
  f.write(content);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString binDir() { return qEnvironmentVariable("VANTELO_TEST_BIN_DIR"); }

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value)
    : _name(name), _old(qgetenv(name)), _had(qEnvironmentVariableIsSet(name)) {
  if (value) {
    qputenv(name, *value);
  } else {
    qunsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (_had) {
    qputenv(_name, _old);
  } else {
    qunsetenv(_name);
  }
}

ScopedZone::ScopedZone(const QString& zone) : _oldTz(qgetenv("TZ")), _hadTz(qEnvironmentVariableIsSet("TZ")) {
  qputenv("TZ", zone.toUtf8());
  ::tzset();
}

ScopedZone::~ScopedZone() {
  if (_hadTz) {
    qputenv("TZ", _oldTz);
  } else {
    qunsetenv("TZ");
  }
  ::tzset();
}

bool ScopedZone::available(const QString& zone) {
  return QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + zone);
}

}  // namespace vantelo::test
