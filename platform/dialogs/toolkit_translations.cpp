/*
 * Loads the qtbase catalogue from the folder QLibraryInfo reports and installs it on the
 * application.
 */
#include "dialogs/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vantelo::platform {

bool installToolkitTranslations(QCoreApplication& app) {
  // installTranslator does not take ownership, so the application is made the parent and keeps the
  // translator alive while its texts are used.
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
                        QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace vantelo::platform
