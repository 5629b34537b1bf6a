#pragma once

// Headers nearly every test includes, compiled once per build into a precompiled header that
// the test executables share: parsing them again for each of the few hundred test sources was
// most of the tests' build time. Only headers whose meaning does not depend on which Qt modules
// a test links may be listed here (QtTest tests those, so it stays out).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
