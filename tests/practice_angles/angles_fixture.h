#pragma once

// The practice workspace of the shared fixture with a pack of two extra angles (side, back)
// whose videos exist, an attachment of angles into the in-memory store, a recording save
// dialog, and a probe part that counts reference changes.

#include <QFile>

#include "features/practice/presentation/controller/practice_angles.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

namespace vantelo::test {

// Counts the workspace's reference changes (where a compared take is dropped).
class ReferenceProbe : public PracticePart {
 public:
  using PracticePart::PracticePart;
  void referenceChanged() override { ++changes; }
  bool recordingActive() const override { return recording; }
  int changes = 0;
  bool recording = false;
};

inline QCoro::Task<DancePack> storeAttachAngle(MemoryPackStore* store, bool* fail, qint64* nextId, QString label,
                                               QString packId, QString path) {
  if (*fail) throw StateError(QStringLiteral("源视频不存在：") + path);
  DancePack pack = store->packs.value(packId);
  QList<PackAngle> angles = pack.angles;
  angles.append(PackAngle{QStringLiteral("angle_") + QString::number((*nextId)++), label, path});
  pack = pack.copyWith({.angles = angles});
  store->packs.insert(packId, pack);
  co_return pack;
}

inline QCoro::Task<std::optional<QString>> recordSave(QList<std::pair<QString, QByteArray>>* saved, bool* cancel,
                                                      bool* fail, QString name, QString type, QByteArray bytes) {
  if (*fail) throw FileSystemError(QStringLiteral("disk full"));
  if (*cancel) co_return std::nullopt;
  saved->append({name + QStringLiteral("|") + type, bytes});
  co_return QStringLiteral("/chosen/") + name;
}

inline QCoro::Task<void> answerVoid() { co_return; }

class AnglesTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    sidePath = writeFile(dir.filePath(QStringLiteral("side.mp4")), "side video");
    backPath = writeFile(dir.filePath(QStringLiteral("back.mp4")), "back video");
    pack.angles = {PackAngle{QStringLiteral("angle_10"), QStringLiteral("侧"), sidePath},
                   PackAngle{QStringLiteral("angle_20"), QStringLiteral("背"), backPath}};
    configureServices = [this](PracticeServices& s) {
      s.attachAngle = [this](QString label, QString id, QString path) {
        return storeAttachAngle(&store, &failAttach, &nextAngleId, std::move(label), std::move(id), std::move(path));
      };
      s.saveFile = [this](QString name, QString type, QByteArray bytes) {
        return recordSave(&saved, &cancelSave, &failSave, std::move(name), std::move(type), std::move(bytes));
      };
    };
  }

  // Opens the workspace and adds the probe part.
  void openWithProbe() {
    open();
    auto made = std::make_unique<ReferenceProbe>(*c);
    probe = made.get();
    c->addPart(std::move(made));
  }

  PracticeAngles& angles() { return *c->anglesPart(); }

  QString sidePath;
  QString backPath;
  bool failAttach = false;
  qint64 nextAngleId = 30;
  QList<std::pair<QString, QByteArray>> saved;
  bool cancelSave = false;
  bool failSave = false;
  ReferenceProbe* probe = nullptr;
  bool refused = false;
};

}  // namespace vantelo::test
