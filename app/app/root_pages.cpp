#include "app/root_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {
constexpr std::chrono::milliseconds kLoadingSpinnerDelay{300};
}  // namespace

QWidget* makeLoadingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("vaLoadingPage"));
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  // Most libraries load in a fraction of a second: the spinner appears only for a longer load.
  auto* spinner = new BusyIndicator(page, 40, kLoadingSpinnerDelay);
  layout->addWidget(spinner, 0, Qt::AlignCenter);
  layout->addStretch();
  return page;
}

QWidget* makeErrorPage(const QString& message, std::function<void()> retry) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("vaErrorPage"));
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  auto* text = new QLabel(message, page);
  text->setObjectName(QStringLiteral("errorText"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setMaximumWidth(560);
  // Centred by stretches, not by alignment: an aligned label gets its preferred width (about
  // half its text) but only the height of one line at the page's width, so both lines were
  // cut off at the top and bottom. Here it takes the page's width up to 560, and the column
  // asks for the height its lines need at that width.
  text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* centred = new QHBoxLayout;
  centred->addStretch();
  centred->addWidget(text, 1);
  centred->addStretch();
  layout->addLayout(centred);
  auto* button = makeTextButton(QStringLiteral("重新读取"), page);
  button->setObjectName(QStringLiteral("retryButton"));
  QObject::connect(button, &QPushButton::clicked, page, [retry] { retry(); });
  layout->addWidget(button, 0, Qt::AlignHCenter);
  layout->addStretch();
  page->setFocusProxy(button);
  return page;
}

}  // namespace vantelo
