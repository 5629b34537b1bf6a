#pragma once

// The licence page of the application: its name and version, then every third-party library
// this build links, with its version where the build knows it and its licence.

#include <QWidget>
#include <vector>

namespace vantelo {

struct ThirdPartyLicence {
  QString library;
  QString version;
  QString licence;
  // The shared objects of the library the program loads ("libQt6Core"); empty for a library
  // compiled into the program (header-only).
  QStringList sharedObjects;
};

// The libraries linked into this build (the versions come from the build system).
std::vector<ThirdPartyLicence> thirdPartyLicences();

class LicencePage : public QWidget {
  Q_OBJECT

 public:
  explicit LicencePage(QString applicationName, QWidget* parent = nullptr);
};

}  // namespace vantelo
