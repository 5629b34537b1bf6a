/*
 * Plays the mixer through a PortAudio stream and derives a smooth clock from it. PortAudio calls
 * streamCallback on its own thread; that estimates when the block will be heard and passes it to
 * renderBlock, which mixes the samples and publishes a pair: the block's first frame and its time.
 * The main thread extends that pair to the present in nowFrame. The sequence counter lets it
 * notice a pair that changed during reading, without a lock.
 */
#include "beat_cues/port_audio_output.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <mutex>

namespace vantelo::host {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// PortAudio is initialised once per process and stays initialised: streams come and go, the
// library does not.
bool initialisePortAudio() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    // Must come before the initialisation, whose device probing can make ALSA print errors. A
    // failed initialisation is remembered and not tried again in this process.
    PortAudioOutput::quietAlsa();
    ok = Pa_Initialize() == paNoError;
  });
  return ok;
}

int streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* ti,
                   PaStreamCallbackFlags, void* self) {
  auto* me = static_cast<PortAudioOutput*>(self);
  double lead = me->outputLatency();
  // The lead is the time until the block's first frame is heard: times of 12.030 and 12.010 give
  // 20 ms. Missing times, or a difference outside 0 to 1 s, fall back to the stream's latency.
  if (ti && ti->outputBufferDacTime > 0 && ti->currentTime > 0) {
    const double given = ti->outputBufferDacTime - ti->currentTime;
    if (given >= 0 && given < 1.0) lead = given;
  }
  me->renderBlock(static_cast<float*>(output), frames, lead);
  return paContinue;
}

}  // namespace

void PortAudioOutput::quietAlsa() { snd_lib_error_set_handler(&ignoreAlsaError); }

PortAudioOutput::PortAudioOutput() = default;

PortAudioOutput::~PortAudioOutput() {
  if (_stream) {
    auto* stream = static_cast<PaStream*>(_stream);
    // Abort drops buffered sound instead of waiting for it. The stream must be closed before the
    // members go, since its callback uses this object.
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
  }
}

void PortAudioOutput::open(std::shared_ptr<const BeatCueMixer> mixer) {
  if (_stream) return;
  if (!initialisePortAudio()) throw BeatCueError(BeatCueError::Kind::outputUnavailable, "PortAudio unavailable");
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  if (device == paNoDevice) throw BeatCueError(BeatCueError::Kind::outputUnavailable, "Device unavailable");
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  PaStreamParameters params{};
  params.device = device;
  params.channelCount = 1;
  params.sampleFormat = paFloat32;
  params.suggestedLatency = info ? info->defaultLowOutputLatency : 0.02;
  // Set before the stream starts, because the callback may read it at once. Each failure below
  // clears it again, and _stream is assigned only at the end, so a failed object can be opened
  // anew.
  _mixer = std::move(mixer);
  PaStream* stream = nullptr;
  // Blocks of 256 frames last about 5.8 ms.
  PaError err = Pa_OpenStream(&stream, nullptr, &params, kSampleRate, 256, paNoFlag, &streamCallback, this);
  if (err != paNoError) {
    _mixer.reset();
    throw BeatCueError(BeatCueError::Kind::outputUnavailable, Pa_GetErrorText(err));
  }
  if (const PaStreamInfo* si = Pa_GetStreamInfo(stream)) _latency = si->outputLatency;
  err = Pa_StartStream(stream);
  if (err != paNoError) {
    Pa_CloseStream(stream);
    _mixer.reset();
    throw BeatCueError(BeatCueError::Kind::outputUnavailable, Pa_GetErrorText(err));
  }
  _stream = stream;
}

// The call can also return a negative error code, so only 1 counts as running.
bool PortAudioOutput::running() const { return _stream && Pa_IsStreamActive(static_cast<PaStream*>(_stream)) == 1; }

bool PortAudioOutput::ensureRunning() {
  if (!_stream) return false;
  auto* stream = static_cast<PaStream*>(_stream);
  if (Pa_IsStreamActive(stream) == 1) return true;
  // Only a stopped stream is started again. The result is judged by asking whether the stream is
  // active, so a failed start returns false.
  if (Pa_IsStreamStopped(stream) == 1) Pa_StartStream(stream);
  return Pa_IsStreamActive(stream) == 1;
}

double PortAudioOutput::nowFrame() const {
  qint64 frame;
  double steady;
  quint32 before, after;
  // An odd count means the callback is between its two increments, and a changed count means it
  // published meanwhile; either way the pair is read again.
  do {
    before = _seq.load(std::memory_order_acquire);
    frame = _blockFrame.load(std::memory_order_relaxed);
    steady = _blockSteady.load(std::memory_order_relaxed);
    after = _seq.load(std::memory_order_acquire);
  } while (before != after || (before & 1U));
  if (steady == 0) return static_cast<double>(earliestFrame());
  // The result can lie before the block. If frame 44100 is due at 100.00 s, the answer at 99.99 s
  // is 43659.
  return static_cast<double>(frame) + (steadySeconds() - steady) * kSampleRate;
}

void PortAudioOutput::renderBlock(float* out, unsigned long frames, double dacLead) {
  const qint64 first = _written.load(std::memory_order_relaxed);
  if (_mixer) {
    _mixer->render(out, first, static_cast<int>(frames));
  } else {
    std::fill(out, out + frames, 0.0f);
  }
  // When this block's first frame will be heard. Callback times jitter by a millisecond or
  // two, so the mapping follows the measurement slowly and only jumps after a real break
  // (an underrun or a stalled server).
  const double measured = steadySeconds() + dacLead;
  double steady = measured;
  if (_haveMapping) {
    // Extends the previous pair by the frames since: 256 frames after a block heard at 5.0 s,
    // about 5.0058 s is expected.
    const double predicted = _blockSteady.load(std::memory_order_relaxed) +
                             static_cast<double>(first - _blockFrame.load(std::memory_order_relaxed)) / kSampleRate;
    // Predicted 10.000 and measured 10.010 give 10.0005; a measurement of 10.030 is over 20 ms off
    // and is taken as it is.
    steady = std::abs(measured - predicted) > 0.02 ? measured : predicted + 0.05 * (measured - predicted);
  }
  _haveMapping = true;
  _seq.fetch_add(1, std::memory_order_acq_rel);
  _blockFrame.store(first, std::memory_order_relaxed);
  _blockSteady.store(steady, std::memory_order_relaxed);
  _seq.fetch_add(1, std::memory_order_acq_rel);
  _written.store(first + static_cast<qint64>(frames), std::memory_order_release);
}

}  // namespace vantelo::host
