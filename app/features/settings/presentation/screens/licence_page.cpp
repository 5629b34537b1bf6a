/*
 * Builds a scrollable page that names the application and its version, then lists third-party
 * libraries with their licences. The versions are compiled in: macros that the build may define,
 * each with a fallback here, become string literals inside thirdPartyLicences(). The constructor
 * calls that function once and makes one label per entry, so a change to the list reaches the page
 * without touching the layout code. The sharedObjects names travel in the same records but are not
 * displayed. The page keeps no state of its own after construction; its widgets live and die with
 * it through Qt ownership.
 */
#include "features/settings/presentation/screens/licence_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_app_bar.h"

#ifndef VANTELO_VERSION
// A fallback lets this file compile when the build passes no definition. A definition must be a
// quoted string literal, because QStringLiteral accepts nothing else.
#define VANTELO_VERSION ""
#endif
#ifndef VANTELO_QT_VERSION
#define VANTELO_QT_VERSION ""
#endif
#ifndef VANTELO_QCORO_VERSION
#define VANTELO_QCORO_VERSION ""
#endif
#ifndef VANTELO_JSON_VERSION
#define VANTELO_JSON_VERSION ""
#endif
#ifndef VANTELO_OPENSSL_VERSION
#define VANTELO_OPENSSL_VERSION ""
#endif
#ifndef VANTELO_MPV_VERSION
#define VANTELO_MPV_VERSION ""
#endif
#ifndef VANTELO_FFMPEG_VERSION
#define VANTELO_FFMPEG_VERSION ""
#endif
#ifndef VANTELO_PORTAUDIO_VERSION
#define VANTELO_PORTAUDIO_VERSION ""
#endif
#ifndef VANTELO_ALSA_VERSION
#define VANTELO_ALSA_VERSION ""
#endif

namespace vantelo {

// The order of the entries is the order on the page. The list is built anew on each call, so
// callers own their copy. When linking another library, add its entry here together with the
// shared objects it brings.
std::vector<ThirdPartyLicence> thirdPartyLicences() {
  // The toolkit's own page texts stay in English, as every toolkit label of the application.
  // Every shared object the program and its application library load directly is named here;
  // a test compares this list with the program's dynamic section.
  return {
      {QStringLiteral("Qt (Core, Gui, Widgets, OpenGL, OpenGL Widgets, Network)"),
       QStringLiteral(VANTELO_QT_VERSION),
       QStringLiteral("GNU Lesser General Public License v3"),
       {QStringLiteral("libQt6Core"), QStringLiteral("libQt6Gui"), QStringLiteral("libQt6Widgets"),
        QStringLiteral("libQt6OpenGL"), QStringLiteral("libQt6OpenGLWidgets"), QStringLiteral("libQt6Network")}},
      {QStringLiteral("QCoro"),
       QStringLiteral(VANTELO_QCORO_VERSION),
       QStringLiteral("MIT License"),
       {QStringLiteral("libQCoro6Core")}},
      {QStringLiteral("nlohmann::json"), QStringLiteral(VANTELO_JSON_VERSION), QStringLiteral("MIT License"), {}},
      {QStringLiteral("OpenSSL (libcrypto)"),
       QStringLiteral(VANTELO_OPENSSL_VERSION),
       QStringLiteral("Apache License 2.0"),
       {QStringLiteral("libcrypto")}},
      {QStringLiteral("libmpv"),
       QStringLiteral(VANTELO_MPV_VERSION),
       QStringLiteral("GNU General Public License v2 or later (parts LGPL v2.1 or later)"),
       {QStringLiteral("libmpv")}},
      {QStringLiteral("FFmpeg (libavformat, libavcodec, libavdevice, libavutil, libswscale, libswresample)"),
       QStringLiteral(VANTELO_FFMPEG_VERSION),
       QStringLiteral("GNU General Public License v2 or later"),
       {QStringLiteral("libavformat"), QStringLiteral("libavcodec"), QStringLiteral("libavdevice"),
        QStringLiteral("libavutil"), QStringLiteral("libswscale"), QStringLiteral("libswresample")}},
      {QStringLiteral("PortAudio"),
       QStringLiteral(VANTELO_PORTAUDIO_VERSION),
       QStringLiteral("MIT License"),
       {QStringLiteral("libportaudio")}},
      {QStringLiteral("ALSA library (libasound)"),
       QStringLiteral(VANTELO_ALSA_VERSION),
       QStringLiteral("GNU Lesser General Public License v2.1 or later"),
       {QStringLiteral("libasound")}},
  };
}

LicencePage::LicencePage(QString applicationName, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("licencePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new VaAppBar(QStringLiteral("Licenses"), this));
  auto* scroll = new QScrollArea(this);
  // The body follows the width of the viewport, which lets the word-wrapped entries break their
  // lines instead of running out sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent, since setWidget() below hands it to the scroll area.
  auto* body = new QWidget;
  body->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 12, 24, 24);
  column->setSpacing(10);
  auto* name = new QLabel(applicationName, body);
  setTextRole(name, "headline");
  column->addWidget(name, 0, Qt::AlignHCenter);
  auto* version = new QLabel(QStringLiteral(VANTELO_VERSION), body);
  setTextRole(version, "small");
  column->addWidget(version, 0, Qt::AlignHCenter);
  for (const ThirdPartyLicence& entry : thirdPartyLicences()) {
    // One label holds both lines. A library "X" with version "1.2" and licence "MIT License" reads
    // "X 1.2" above "MIT License"; with an empty version the separating space goes too, leaving
    // just "X" on the first line.
    auto* line = new QLabel(entry.library +
                                (entry.version.isEmpty() ? QString() : QStringLiteral(" ") + entry.version) +
                                QStringLiteral("\n") + entry.licence,
                            body);
    line->setObjectName(QStringLiteral("licenceEntry"));
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(line);
  }
  // Takes up spare height, so a short list stays at the top instead of spreading out.
  column->addStretch();
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);
}

}  // namespace vantelo
