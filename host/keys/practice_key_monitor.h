#pragma once

// The host's key monitor for the practice screen. While the practice screen has enabled it
// (`setEnabled` on `vantelo/keys`), the practice shortcuts (Space, comma, period and the others of
// the practice screen's shortcut table) pressed anywhere in the application are sent to the
// application as `keyDown` {"key": name} and kept from the focused widget — unless a text input
// has the focus, where typing must keep working.

#include <QObject>
#include <QString>

class QKeyEvent;

namespace vantelo {

class ChannelRegistry;

inline constexpr const char* kKeysChannel = "vantelo/keys";

class PracticeKeyMonitor : public QObject {
  Q_OBJECT

 public:
  explicit PracticeKeyMonitor(ChannelRegistry* channels, QObject* parent = nullptr);

  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }
  void setChannels(ChannelRegistry* channels) { _channels = channels; }

  // The name sent for a key press ("space", "comma", "period", "mark_a" …), or empty for keys
  // the shortcut table does not know. Physical key positions (X keycodes) decide when the
  // platform reports them, so the keys work the same on every keyboard layout; synthetic events
  // without a scan code fall back to the logical key.
  static QString keyName(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool textInputHasFocus();

  ChannelRegistry* _channels;
  bool _enabled = false;
};

// Installs the `vantelo/keys` handler on the host side of `channels` and, the first time, the
// application-wide key monitor. A second call installs no second monitor. Answers the monitor.
PracticeKeyMonitor* registerPracticeKeyMonitor(ChannelRegistry& channels);

}  // namespace vantelo
