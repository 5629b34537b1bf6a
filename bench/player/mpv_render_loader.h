#pragma once

// A running libmpv client (the same libmpv as the player, in this process) that renders its
// video with the render API's software backend into a buffer of the view's size, loading the
// same file again and again: ms from `loadfile` to the first frame rendered into the buffer.
// This is the fastest standard way to do what the program does on opening (decode the first
// frame and convert it for display), so it is the fair reference; mpv with `--vo=null` never
// converts a picture.
//
// Rendering follows the render API's rules: the update callback only wakes the waiting thread,
// which asks `mpv_render_context_update` and renders when a frame is queued.

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <string>

namespace vantelo::bench {

class MpvRenderLoader {
 public:
  MpvRenderLoader(const QString& file, int width, int height)
      : _file(file.toStdString()), _width(width), _height(height) {
    _stride = size_t(width) * 4;
    _pixels = std::aligned_alloc(64, _stride * size_t(height));
    _mpv = mpv_create();
    if (!_mpv || !_pixels) return;
    // The same stand-in outputs as the command-line reference (no sound device, no config), the
    // software decoder (mpv's default) and the video handed to this client.
    for (const auto& [name, value] : {std::pair{"vo", "libmpv"},
                                      {"ao", "null"},
                                      {"idle", "yes"},
                                      {"pause", "yes"},
                                      {"keep-open", "yes"},
                                      {"hwdec", "no"}})
      mpv_set_option_string(_mpv, name, value);
    if (mpv_initialize(_mpv) < 0) return;
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&_render, _mpv, params) < 0) {
      _render = nullptr;
      return;
    }
    mpv_render_context_set_update_callback(_render, &MpvRenderLoader::onUpdate, this);
    _ok = loadOnce() >= 0;  // warm-up: the libraries, the file in memory, the core's first file
    if (!_ok) std::fprintf(stderr, "the libmpv render client did not render a frame\n");
  }
  ~MpvRenderLoader() {
    if (_render) mpv_render_context_free(_render);
    if (_mpv) mpv_terminate_destroy(_mpv);
    std::free(_pixels);
  }
  MpvRenderLoader(const MpvRenderLoader&) = delete;
  MpvRenderLoader& operator=(const MpvRenderLoader&) = delete;

  // ms from the loadfile command to the first frame rendered into the buffer; -1 on failure.
  double loadOnce() {
    if (!_render) return -1;
    unload();  // untimed, as the command-line reference's `stop`
    QElapsedTimer timer;
    timer.start();
    const char* load[] = {"loadfile", _file.c_str(), nullptr};
    if (mpv_command_async(_mpv, 0, load) < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!waitUpdate(deadline)) break;
      drainEvents();
      if (!(mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME)) continue;
      mpv_render_frame_info info{};
      mpv_render_param query[] = {{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}, {MPV_RENDER_PARAM_INVALID, nullptr}};
      const bool queued = mpv_render_context_get_info(_render, query[0]) >= 0 &&
                          (info.flags & MPV_RENDER_FRAME_INFO_PRESENT);
      render();
      if (queued) return double(timer.nsecsElapsed()) / 1e6;
    }
    std::fprintf(stderr, "the libmpv render client did not render the file's frame\n");
    return -1;
  }

 private:
  static void onUpdate(void* self) {
    auto* loader = static_cast<MpvRenderLoader*>(self);
    {
      std::lock_guard lock(loader->_mutex);
      loader->_updated = true;
    }
    loader->_wake.notify_one();
  }

  bool waitUpdate(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(_mutex);
    if (!_wake.wait_until(lock, deadline, [&] { return _updated; })) return false;
    _updated = false;
    return true;
  }

  void render() {
    int size[2] = {_width, _height};
    char format[] = "rgb0";
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &_stride},
        {MPV_RENDER_PARAM_SW_POINTER, _pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(_render, params) < 0) std::fprintf(stderr, "mpv_render_context_render failed\n");
  }

  void drainEvents() {
    while (mpv_wait_event(_mpv, 0)->event_id != MPV_EVENT_NONE) {
    }
  }

  // Stops the file and waits until it is gone, consuming the redraws that follow, so that the
  // next frame queued is the next file's.
  void unload() {
    const char* stop[] = {"stop", nullptr};
    mpv_command(_mpv, stop);
    for (;;) {
      mpv_event* event = mpv_wait_event(_mpv, 1.0);
      if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_NONE) break;
    }
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (waitUpdate(quiet)) {
      if (mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME) render();
    }
    drainEvents();
  }

  std::string _file;
  int _width, _height;
  size_t _stride = 0;
  void* _pixels = nullptr;
  mpv_handle* _mpv = nullptr;
  mpv_render_context* _render = nullptr;
  std::mutex _mutex;
  std::condition_variable _wake;
  bool _updated = false;
  bool _ok = false;
};

}  // namespace vantelo::bench
