#pragma once

// The settings page: usage guide, backup and storage, privacy, feedback and licences, practice
// defaults, slow-motion sound, version information and the about text.

#include <QWidget>
#include <memory>

#include "app/app_scope.h"

class QPushButton;

namespace vantelo {

class AppInfoCard;
class LocalFileBridge;

class SettingsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(AppScope scope, QWidget* parent = nullptr);

  AppInfoCard* appInfoCard() const { return _appInfo; }

 private:
  void openGuide();
  void openBackup();
  void copyFeedbackEmail();
  void openLicences();

  AppScope _scope;
  std::shared_ptr<LocalFileBridge> _files;
  AppInfoCard* _appInfo = nullptr;
};

}  // namespace vantelo
