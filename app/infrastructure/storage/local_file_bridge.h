#pragma once

// The application's client of the host's "vantelo/local_files" channel: application and system
// information, free disk space, and saving a generated file to a place the user picks. No
// state of its own; error replies of the host reach the caller as PlatformException.

#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/channel/method_channel.h"

namespace vantelo {

class ChannelRegistry;

class LocalFileBridge {
 public:
  static constexpr const char* kChannel = "vantelo/local_files";

  // `registry` may be null (no host): every call then fails with MissingPluginException.
  explicit LocalFileBridge(ChannelRegistry* registry);

  // The host's answer ("version", "build", "platform", "osVersion"); an empty map when the
  // reply is absent or not a map.
  QCoro::Task<QVariantMap> appInfo() const;
  // The integer under "availableBytes", or absent when the reply or the key is absent.
  QCoro::Task<std::optional<qint64>> availableSpace() const;
  // True when the host saved the file; false when it replied false or nothing.
  QCoro::Task<bool> exportFile(QString path) const;

 private:
  MethodChannel _channel;
};

}  // namespace vantelo
