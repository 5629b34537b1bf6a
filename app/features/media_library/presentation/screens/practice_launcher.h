#pragma once

// Opens the practice screen for a pack with the services of the run and the standard and
// comparison player back ends: pushed from the library, or replacing the import screen.

#include <QString>

#include "app/app_scope.h"

class QWidget;

namespace vantelo {

class Navigator;

QWidget* practiceScreenFor(const AppScope& scope, const QString& packId, bool resume);
void pushPracticeScreen(Navigator* navigator, const AppScope& scope, const QString& packId, bool resume);
void replaceWithPracticeScreen(Navigator* navigator, const AppScope& scope, const QString& packId);

}  // namespace vantelo
