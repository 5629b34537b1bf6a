#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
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

QStringList treeSnapshot(const QString& root) {
  QStringList entries;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QString line = QDir(root).relativeFilePath(path);
    if (info.isFile()) line += QStringLiteral(" %1 %2").arg(info.size()).arg(qHash(readFile(path)));
    entries << line;
  }
  entries.sort();
  return entries;
}

namespace {

// Where a sound server started for the original home listens, so that the tests on the
// virtual sound device find it from their new home.
void keepSoundServerReachable(const QString& home) {
  if (home.isEmpty()) return;
  if (!qEnvironmentVariableIsSet("PULSE_SERVER") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly)) {
      const QString id = QString::fromLatin1(machineId.readAll().trimmed());
      const QString socket = home + QStringLiteral("/.config/pulse/") + id + QStringLiteral("-runtime/native");
      if (QFileInfo::exists(socket))
        qputenv("PULSE_SERVER", ("unix:" + QFileInfo(socket).canonicalFilePath()).toUtf8());
    }
  }
  const QString cookie = home + QStringLiteral("/.config/pulse/cookie");
  if (!qEnvironmentVariableIsSet("PULSE_COOKIE") && QFileInfo::exists(cookie))
    qputenv("PULSE_COOKIE", QFile::encodeName(cookie));
}

}  // namespace

void isolateHome() {
  // Lives until the process ends; its destructor removes the folder with whatever the tests
  // left in it.
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantelo-test-home-XXXXXX"));
  if (!home.isValid()) throw std::runtime_error("cannot create a temporary home for the tests");
  const QString started = qEnvironmentVariable("HOME");
  qputenv(kOriginalHomeVariable, QFile::encodeName(started));
  keepSoundServerReachable(started);
  const QString path = home.path();
  qputenv("HOME", QFile::encodeName(path));
  const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                         {"XDG_DATA_HOME", "/.local/share"},
                                                         {"XDG_CACHE_HOME", "/.cache"},
                                                         {"XDG_STATE_HOME", "/.local/state"},
                                                         {"XDG_DOCUMENTS_DIR", "/Documents"}};
  for (const auto& [name, relative] : folders) qputenv(name, QFile::encodeName(path + QString::fromLatin1(relative)));
  // QStandardPaths' test mode is not used: it moves only the configuration and data folders
  // (into ~/.qttest) and leaves the documents folder, which holds the library, where it is; the
  // fresh HOME covers all of them. XDG_RUNTIME_DIR (sockets of running services) is kept.
}

QString originalHome() { return qEnvironmentVariable(kOriginalHomeVariable); }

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
