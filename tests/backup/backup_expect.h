#pragma once

#include <QString>
#include <functional>
#include <gtest/gtest.h>

#include "core/errors.h"

namespace vantelo::backup::test {

// Runs `action` and checks that it fails with a LibraryBackupException of this code and message.
inline ::testing::AssertionResult failsWith(const std::function<void()>& action, const QString& code,
                                            const QString& message) {
  try {
    action();
  } catch (const LibraryBackupException& e) {
    if (e.code() == code && e.message() == message) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << e.code().toStdString() << ": " << e.message().toStdString();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "other error: " << errorText(e).toStdString();
  }
  return ::testing::AssertionFailure() << "no error";
}

}  // namespace vantelo::backup::test
