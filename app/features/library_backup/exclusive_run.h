#pragma once

#include <QString>

namespace vantelo::backup {

// Membership of a root in the process-wide set of busy library roots, for the lifetime of the
// object: every public backup operation holds one, so that a second export, estimate,
// inspection, restore or recovery of the same root fails at once with "busy" instead of
// waiting. Shared by every service instance in the process.
class ExclusiveRun {
 public:
  // Fails with "练习库正在处理中，请稍后重试" (busy) when the root is already busy.
  explicit ExclusiveRun(QString root);
  ~ExclusiveRun();
  ExclusiveRun(const ExclusiveRun&) = delete;
  ExclusiveRun& operator=(const ExclusiveRun&) = delete;

  static bool isBusy(const QString& root);

 private:
  QString _root;
};

}  // namespace vantelo::backup
