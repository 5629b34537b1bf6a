#pragma once

// The two pages the root shows instead of the library: a centred spinner while loading, and the
// error text with its "重新读取" button when loading failed.

#include <QString>
#include <functional>

class QWidget;

namespace vantelo {

QWidget* makeLoadingPage();
QWidget* makeErrorPage(const QString& message, std::function<void()> retry);

}  // namespace vantelo
