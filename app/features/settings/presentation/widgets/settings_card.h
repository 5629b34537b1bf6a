#pragma once

// One card of the settings page: a rounded, bordered box with its title above its content.

#include <QFrame>

class QVBoxLayout;

namespace vantelo {

class SettingsCard : public QFrame {
  Q_OBJECT

 public:
  explicit SettingsCard(const QString& title, QWidget* parent = nullptr);
  void addContent(QWidget* widget);
  // A paragraph of body text.
  void addText(const QString& text);

 private:
  QVBoxLayout* _layout;
};

}  // namespace vantelo
