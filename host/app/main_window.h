#pragma once

// The one main window: it creates the application's root content, then registers the media
// components and the host's channel handlers, and keeps the size it was created with.

#include <QMainWindow>
#include <memory>

namespace vantelo {

class ChannelRegistry;
class FileDialogPort;
class LazyMediaComponents;
class VanteloApplication;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  VanteloApplication& application() { return *_application; }
  ChannelRegistry& channels() { return *_channels; }

  // The default size: 1280 × 800 when the screen allows, else most of the screen.
  static QSize defaultSize(const QSize& available);

 private:
  std::unique_ptr<ChannelRegistry> _channels;
  // Declared before the application: the player factory outlives the screens that use it.
  std::unique_ptr<LazyMediaComponents> _media;
  std::shared_ptr<FileDialogPort> _dialogs;
  std::unique_ptr<VanteloApplication> _application;
};

}  // namespace vantelo
