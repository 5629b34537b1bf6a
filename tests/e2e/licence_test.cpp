// The licence page names exactly the third-party libraries the built program loads directly:
// the dynamic sections of `vantelo`, of its application library and of the media module it
// opens beside itself, compared with the page's list. A library added to or dropped from the build without the page following fails here.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "features/settings/presentation/screens/licence_page.h"

using namespace vantelo;

namespace {

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// "libQt6Core.so.6" → "libQt6Core".
QString baseName(const QString& soname) { return soname.section(QStringLiteral(".so"), 0, 0); }

// The shared objects an ELF file names as needed.
QStringList neededBy(const QString& file) {
  QStringList names;
  static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
  auto it = needed.globalMatch(run(QStringLiteral("readelf"), {QStringLiteral("-d"), file}));
  while (it.hasNext()) names << it.next().captured(1);
  return names;
}

// Where the dynamic linker finds `soname` for `program`.
QString resolvedPath(const QString& program, const QString& soname) {
  for (const QString& line : run(QStringLiteral("ldd"), {program}).split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(soname + QStringLiteral(" => ")))
      return trimmed.section(QStringLiteral(" => "), 1).section(QLatin1Char(' '), 0, 0);
  }
  return {};
}

bool isSystemRuntime(const QString& base) {
  static const QSet<QString> runtime{QStringLiteral("libc"),
                                     QStringLiteral("libm"),
                                     QStringLiteral("libstdc++"),
                                     QStringLiteral("libgcc_s"),
                                     QStringLiteral("libpthread"),
                                     QStringLiteral("libdl"),
                                     QStringLiteral("ld-linux-x86-64"),
                                     QStringLiteral("ld-linux-aarch64")};
  return runtime.contains(base) || base.startsWith(QStringLiteral("libvantelo"));
}

}  // namespace

TEST(LicencePage, NamesEveryThirdPartyLibraryTheProgramLoadsAndNoOther) {
  const QString program = qEnvironmentVariable("VANTELO_E2E_APP");
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  QStringList needed = neededBy(program);
  ASSERT_FALSE(needed.isEmpty()) << "no dynamic section read (readelf)";
  const QString app = resolvedPath(program, QStringLiteral("libvantelo_app.so"));
  ASSERT_FALSE(app.isEmpty()) << "the application library was not found for the program";
  needed << neededBy(app);
  // The player and the FFmpeg work are opened from the module beside the program on first use.
  const QString module = QFileInfo(program).dir().filePath(QStringLiteral("libvantelo_media.so"));
  ASSERT_TRUE(QFileInfo(module).isFile()) << module.toStdString();
  const QStringList moduleNeeds = neededBy(module);
  ASSERT_FALSE(moduleNeeds.isEmpty()) << "no dynamic section read of " << module.toStdString();
  needed << moduleNeeds;

  QSet<QString> linked;
  for (const QString& soname : needed) {
    if (!isSystemRuntime(baseName(soname))) linked.insert(baseName(soname));
  }
  QSet<QString> listed;
  for (const ThirdPartyLicence& entry : thirdPartyLicences()) {
    EXPECT_FALSE(entry.licence.isEmpty()) << entry.library.toStdString();
    for (const QString& object : entry.sharedObjects) listed.insert(object);
  }
  for (const QString& object : linked)
    EXPECT_TRUE(listed.contains(object)) << "not on the licence page: " << object.toStdString();
  for (const QString& object : listed)
    EXPECT_TRUE(linked.contains(object)) << "listed but not linked: " << object.toStdString();
}
