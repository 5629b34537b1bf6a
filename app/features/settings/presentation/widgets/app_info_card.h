#pragma once

// The version card: asks the host for its application information once, when the card is made,
// and shows the version and system lines with a button that copies them.

#include <QFrame>
#include <QVariantMap>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace vantelo {

class LocalFileBridge;

class AppInfoCard : public QFrame {
  Q_OBJECT

 public:
  explicit AppInfoCard(std::shared_ptr<LocalFileBridge> files, QWidget* parent = nullptr);

  // The two-line text for an appInfo answer (missing values are empty texts).
  static QString infoText(const QVariantMap& info);

  QLabel* textLabel() const { return _text; }
  QPushButton* copyButton() const { return _copy; }

 private:
  QCoro::Task<void> _request();

  std::shared_ptr<LocalFileBridge> _files;
  QLabel* _text;
  QPushButton* _copy;
};

}  // namespace vantelo
