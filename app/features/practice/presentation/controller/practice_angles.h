#pragma once

// The angles part of the practice workspace: the primary switches to another camera angle of
// the pack (or back to the main video) keeping its place, speed, sound and playing state, and a
// side or back angle is added from a video file. The zoom focus saved per source follows the
// active angle by itself: the workspace keys it by the pack's activeAngleId.

#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/presentation/controller/practice_workspace.h"

class QWidget;

namespace vantelo {

// What the part needs beyond the workspace: the file-open dialog for one video and the
// repository's attachment of an angle (answers the pack with the new angle appended).
struct PracticeAngleServices {
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickVideo;
  std::function<QCoro::Task<DancePack>(QString label, QString packId, QString path)> attachAngle;
};

class PracticeAngles : public PracticePart {
  Q_OBJECT

 public:
  PracticeAngles(PracticeWorkspace& workspace, PracticeAngleServices services, QObject* parent = nullptr);

  // The primary shows angle `angleId` (none: the main video). Failures show a snack bar
  // "切换机位失败：" + the error text, and the pack is then not written.
  QCoro::Task<void> switchAngle(std::optional<QString> angleId);
  // Asks for a video and attaches it as a new angle named `label` ("侧", "背"); the new angle
  // is placed after the others and not made active.
  QCoro::Task<void> pickAngle(QString label);

  // The strip's scroll position ("practice-list-1"), kept across rebuilds.
  void setStripScroll(int offset) { _stripScroll = offset; }
  // A switch is under way (the strip's buttons wait for it).
  bool switching() const { return _switching; }

  void describe(PracticeState& state) const override;
  bool opensReference() const override { return _switching; }

 private:
  PracticeAngleServices _services;
  bool _switching = false;
  int _stripScroll = 0;
};

}  // namespace vantelo
