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
  std::unique_ptr<MpvFrameSource> handOver() override;
  // The last rendered frame (null before the first).
  const QImage& image() const { return _image; }
  // Frames that are blended (drawn at an opacity below 1, as an overlay is) need their
  // padding byte opaque: mpv leaves it undefined, and Qt's blending reads it as alpha.
  void setBlended(bool blended);

 protected:
  bool renderFrame() override;

 private:
  mpv_render_context* _context = nullptr;
  QImage _image;
  bool _blended = false;
};

}  // namespace vantelo
