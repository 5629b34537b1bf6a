#pragma once

#include <QImage>

#include "mpv_frame_source.h"

namespace vantelo {

// Renders into a QImage on the CPU (mpv's software renderer): works on any platform, including
// the offscreen one the tests use; about a millisecond per 720p frame.
class MpvSoftwareFrameSource : public MpvFrameSource {
  Q_OBJECT

 public:
  using MpvFrameSource::MpvFrameSource;
  ~MpvSoftwareFrameSource() override;

  bool attach(mpv_handle* mpv) override;
  void detach() override;
  // The last rendered frame (null before the first).
  const QImage& image() const { return _image; }

 protected:
  bool renderFrame() override;

 private:
  mpv_render_context* _context = nullptr;
  QImage _image;
};

}  // namespace vantelo
