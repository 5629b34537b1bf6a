#pragma once

// A small library on disk for backup tests: packs with angles, a cover and a comparison video,
// a take with an alignment, and helpers to craft archives and compare folder trees.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "core/json/json_io.h"

namespace vantelo::backup::test {

// Deterministic pseudo-random content.
QByteArray contentBytes(qint64 size, quint32 seed);
QString writeBytes(const QString& path, const QByteArray& bytes);
void writeJsonFile(const QString& path, const Json& value);
Json readJsonFile(const QString& path);

Json alignmentJson(qint64 capture, qint64 sample, qint64 display);
Json packRow(const QString& id, const QString& videoPath);
Json takeRow(const QString& id, const QString& packId, const QString& videoPath, const QString& referencePath);

// Path → "dir", "file:<sha256>" or "link:<target>" for everything below `dir` (not following
// links); empty when `dir` is missing.
std::map<QString, QString> treeState(const QString& dir);

// Header + manifest + contents back to back.
QByteArray archiveBytes(const QByteArray& manifest, const std::vector<QByteArray>& contents = {});
// A manifest object with the given files (path → content) and rows.
Json manifestFor(const std::vector<std::pair<QString, QByteArray>>& files, const Json& packs = Json::array(),
                 const Json& takes = Json::array());

class BackupFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // base/home/vantelo: the library; base/out: archives. The library's parent holds nothing
  // else, so its tree state shows every restore work file.
  QString root() const { return _root; }
  QString home() const { return _home; }
  QString out(const QString& name) const;
  QString media(const QString& logical) const { return _root + u'/' + logical; }

  // pack_1 (main video, angle, compare video, cover, last recording), pack_2 (main video),
  // take_1 of pack_1 with an alignment.
  void buildSampleLibrary();
  void writePacks(const Json& rows);
  void writeTakes(const Json& rows);

  QTemporaryDir _dir;
  QString _home;
  QString _root;
};

}  // namespace vantelo::backup::test
