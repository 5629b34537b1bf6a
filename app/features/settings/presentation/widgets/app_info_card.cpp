/*
 * Shows a placeholder, asks the host for version and system details, and replaces the placeholder
 * with the answer or a failure message. The constructor starts the request as a coroutine, so the
 * card appears at once and is filled in later. The copy button stays hidden until there is text to
 * copy.
 */
#include "features/settings/presentation/widgets/app_info_card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/logging.h"
#include "infrastructure/storage/local_file_bridge.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

AppInfoCard::AppInfoCard(std::shared_ptr<LocalFileBridge> files, QWidget* parent)
    : QFrame(parent), _files(std::move(files)) {
  setObjectName(QStringLiteral("appInfoCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _text = new QLabel(QStringLiteral("正在读取版本…"), this);
  _text->setWordWrap(true);
  layout->addWidget(_text);
  _copy = makeTextButton(VaIcon::copy, QStringLiteral("复制版本与系统信息"), this);
  _copy->hide();
  layout->addWidget(_copy, 0, Qt::AlignLeft);
  // The one request of this card; a new card asks again.
  _request();
}

QString AppInfoCard::infoText(const QVariantMap& info) {
  auto value = [&info](const char* key) { return info.value(QLatin1String(key)).toString(); };
  return QStringLiteral("Vantelo ") + value("version") + QStringLiteral(" (") + value("build") + QStringLiteral(")\n") +
         value("platform") + QStringLiteral(" ") + value("osVersion");
}

QCoro::Task<void> AppInfoCard::_request() {
  // Turns null if the card is destroyed during the wait, so members may be used after the co_await
  // only once it has been checked.
  QPointer<AppInfoCard> self(this);
  QVariantMap info;
  // Carries the failure out of the catch block, so success and failure both pass the check on self
  // before touching a label.
  bool failed = false;
  try {
    info = co_await _files->appInfo();
  } catch (...) {
    logCaught(lcShell, "asking the host for the app's information");
    failed = true;
  }
  if (!self) co_return;  // the settings page closed before the host answered
  if (failed) {
    _text->setText(QStringLiteral("暂时无法读取版本信息"));
    co_return;
  }
  const QString text = infoText(info);
  _text->setText(text);
  _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  _copy->show();
  // Connected here because the text exists only now. The request runs once per card, so the click
  // is connected once; the lambda keeps its own copy of the text.
  connect(_copy, &QPushButton::clicked, this, [this, text] {
    QGuiApplication::clipboard()->setText(text);
    showSnackBar(this, QStringLiteral("版本与系统信息已复制，不包含素材或个人路径"), 4000);
  });
}

}  // namespace vantelo
