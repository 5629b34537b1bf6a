#pragma once

// The recovery note of a take save in progress: the take as it will be stored (its videoPath
// already the library copy) plus "pendingSourcePath", the camera file it is copied from.

#include <QByteArray>
#include <QString>
#include <optional>

#include "features/recording/domain/practice_take.h"

namespace vantelo {

struct TakeRecoveryNote {
  PracticeTake take;
  std::optional<QString> pendingSourcePath;  // absent when the note holds no text there

  // Every key of PracticeTakeDto::encode, then "pendingSourcePath"; compact UTF-8.
  static QByteArray encode(const PracticeTake& take, const QString& pendingSourcePath);
  // Fails with the JSON, type or take errors of the content.
  static TakeRecoveryNote decode(const QByteArray& text);
};

}  // namespace vantelo
