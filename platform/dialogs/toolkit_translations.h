#pragma once

class QCoreApplication;

namespace vantelo::platform {

// Installs the toolkit's own Simplified Chinese texts (file dialog buttons and labels, standard
// message box buttons) on the application, so the platform dialogs speak the language of the
// rest of the interface. Returns false, changing nothing, when the translation files are not
// installed; the dialogs then keep the toolkit's English texts.
bool installToolkitTranslations(QCoreApplication& app);

}  // namespace vantelo::platform
