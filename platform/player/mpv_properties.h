#pragma once

// Names of the mpv options, properties and commands the player uses, in one place.

namespace vantelo::mpv {

// Options set before the core starts.
inline constexpr const char* kVo = "vo";
inline constexpr const char* kVoLibmpv = "libmpv";
inline constexpr const char* kKeepOpen = "keep-open";
inline constexpr const char* kHrSeek = "hr-seek";
inline constexpr const char* kLoopFile = "loop-file";
inline constexpr const char* kHwdec = "hwdec";
inline constexpr const char* kHwdecAutoSafe = "auto-safe";
inline constexpr const char* kHwdecNo = "no";
inline constexpr const char* kZimgThreads = "zimg-threads";
inline constexpr const char* kZimgScaler = "zimg-scaler";
inline constexpr const char* kAudioPitchCorrection = "audio-pitch-correction";
// The audio filters (the one that keeps the pitch: pitch_keeping_filter.h).
inline constexpr const char* kAudioFilters = "af";
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kConfig = "config";
inline constexpr const char* kTerminal = "terminal";
inline constexpr const char* kInputDefaultBindings = "input-default-bindings";
inline constexpr const char* kOsc = "osc";
inline constexpr const char* kLoadScripts = "load-scripts";
inline constexpr const char* kYtdl = "ytdl";
inline constexpr const char* kAudioDisplay = "audio-display";
inline constexpr const char* kAccessReferences = "access-references";
inline constexpr const char* kAutoloadFiles = "autoload-files";
// "no": mpv leaves a rotation tag alone; the views turn the picture (mpv's software renderer
// cannot rotate and aborts on a rotated picture).
inline constexpr const char* kVideoRotate = "video-rotate";
// How long before its display time a frame is handed to the view (seconds): none, so that the
// position names the frame on screen; mpv's own 50 ms while a player keeps a loop by itself.
inline constexpr const char* kVideoTimingOffset = "video-timing-offset";
inline constexpr const char* kNoFrameHeadStart = "0";
inline constexpr const char* kLoopFrameHeadStart = "0.05";

// Observed properties.
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kPause = "pause";
inline constexpr const char* kEofReached = "eof-reached";
inline constexpr const char* kWidth = "dwidth";
inline constexpr const char* kHeight = "dheight";
// True while no file is loaded (before the first, and after one was unloaded).
inline constexpr const char* kIdleActive = "idle-active";

// Read while playing: the media time of the sound being heard (the audio output's delay taken
// off), unavailable without sound.
inline constexpr const char* kAudioPts = "audio-pts";

// Read once a file is loaded.
inline constexpr const char* kContainerFps = "container-fps";
// The video's rotation tag, in degrees clockwise (unavailable when the file has none).
inline constexpr const char* kDemuxRotation = "current-tracks/video/demux-rotation";
// The picture size and pixel aspect the container states, known as soon as the file is loaded
// (before the first frame is decoded).
inline constexpr const char* kDemuxWidth = "current-tracks/video/demux-w";
inline constexpr const char* kDemuxHeight = "current-tracks/video/demux-h";
inline constexpr const char* kDemuxPixelAspect = "current-tracks/video/demux-par";

// Properties set while playing.
inline constexpr const char* kSpeed = "speed";
inline constexpr const char* kVolume = "volume";  // 0 … 100

// Commands.
inline constexpr const char* kLoadFile = "loadfile";
inline constexpr const char* kSeek = "seek";
inline constexpr const char* kSeekAbsoluteExact = "absolute+exact";
inline constexpr const char* kStop = "stop";

}  // namespace vantelo::mpv
