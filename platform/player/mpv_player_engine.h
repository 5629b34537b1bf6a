#pragma once

// The engine of one player: owns the mpv core (one mpv_handle), turns its events into state and
// signals on the UI thread, and lets coroutines await the replies of asynchronous requests and
// the events that end a load or a seek.
//
// Threading: mpv's wakeup callback runs on an mpv thread and only posts a queued call to this
// object; every libmpv call made here is asynchronous (commands, property changes and queries),
// so the UI thread, which also renders, never waits for the core.

#include <QHash>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

struct mpv_handle;
struct mpv_event_property;

namespace vantelo {

struct MpvEngineOptions {
  // Keep the pitch at changed rates (the time-stretching filter is inserted at rates other than 1).
  bool pitchCorrection = true;
  // Further options, name → value (tests: audio to a file, no audio device, …).
  std::vector<std::pair<QString, QString>> extra;
};

// What a failed load or playback tells the user, in their language: the common mpv errors in
// words of its own, any other as mpv's text.
QString mpvErrorDescription(int error);

class MpvPlayerEngine : public QObject {
  Q_OBJECT

 public:
  // What an awaited request or event ended with.
  struct Outcome {
    int error = 0;  // mpv error code; 0 = success
    QVariant data;  // property value of a get request
  };

  // One pending request or event wait. Its result outlives the engine.
  struct Waiter {
    std::coroutine_handle<> handle;
    bool done = false;
    Outcome outcome;
  };
  using WaiterPtr = std::shared_ptr<Waiter>;

  struct Awaiter {
    WaiterPtr waiter;
    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
    Outcome await_resume() const { return waiter->outcome; }
  };

  enum class Event { fileLoaded, playbackRestart };

  // Error code given to waiters that were pending when the engine shut down.
  static constexpr int kShutDownError = -1000;
  static constexpr int kTimeoutError = -1001;

  explicit MpvPlayerEngine(const MpvEngineOptions& options, QObject* parent = nullptr);
  ~MpvPlayerEngine() override;

  // Null once shut down (or if the core could not be created).
  mpv_handle* handle() const { return _mpv; }
  bool isAlive() const { return _mpv != nullptr; }
  // Why the core could not be created, if it could not.
  const QString& startError() const { return _startError; }

  // Asynchronous requests; each returns a waiter completed by mpv's reply.
  WaiterPtr command(const QStringList& args);
  WaiterPtr setFlag(const char* name, bool value);
  WaiterPtr setDouble(const char* name, double value);
  WaiterPtr getDouble(const char* name);
  WaiterPtr getInt(const char* name);
  // Completed by the next event of that kind (or, with an error, by an end of file with an error).
  WaiterPtr expect(Event event);

  static Awaiter wait(WaiterPtr waiter) { return Awaiter{std::move(waiter)}; }
  // Completes the waiter with kTimeoutError unless it completed within `ms`.
  void expireAfter(const WaiterPtr& waiter, int ms);
  // Completes an event wait now, successfully, unless it completed already.
  void finish(const WaiterPtr& waiter);

  // Observed state.
  std::optional<double> timePos() const { return _timePos; }
  std::optional<double> duration() const { return _duration; }
  bool paused() const { return _paused; }
  bool eofReached() const { return _eofReached; }
  qint64 width() const { return _width; }
  qint64 height() const { return _height; }
  // The picture as the container announces it, read as soon as the file is loaded and so known
  // before the first frame is decoded: its size as stored with the pixel aspect applied (as
  // width() and height() will report it; empty until known) and its rotation tag.
  QSize announcedSize() const;
  // None until the announcement is complete.
  std::optional<int> announcedRotation() const;
  // Description of the last failed load or playback, if any.
  const std::optional<QString>& errorDescription() const { return _error; }

  // Frees the core; pending waiters complete with kShutDownError. Anything rendering from this
  // core must have freed its render context before (see shutDownRequested).
  void shutDown();

  // Readies the core for another player (a core that has loaded a file before loads the next
  // one several times faster than a new core loads its first): the file is unloaded, playback
  // paused at normal speed and full volume without looping (frames handed over when due),
  // pending waiters complete with kShutDownError and the observed state is cleared. The caller
  // frees its render context after this. False when the core is gone or refused.
  bool recycle();
  // No file loaded and none being unloaded: a recycled core can take its next file.
  bool idle() const { return _idle; }
  // The pitch option the core was started with (a recycled core keeps it).
  bool pitchCorrection() const { return _pitchCorrection; }
  // The pitch is kept by the filter of pitch_keeping_filter.h (not the core's default one), which
  // the player puts in at rates other than 1.
  bool pitchKeepingFilter() const { return _pitchKeepingFilter; }

 Q_SIGNALS:
  // One or more observed properties changed.
  void stateChanged();
  // The core is about to be destroyed: free render contexts now.
  void shutDownRequested();

 private Q_SLOTS:
  void _drainEvents();

 private:
  WaiterPtr _request(quint64* id);
  void _complete(quint64 id, Outcome outcome);
  void _completeEvent(Event event, Outcome outcome);
  void _resume(const WaiterPtr& waiter);
  void _failPending();
  void _queryAnnounced();
  bool _takeAnnounced(quint64 id, const mpv_event_property* property, int error);

  mpv_handle* _mpv = nullptr;
  QString _startError;
  quint64 _nextId = 1;
  QHash<quint64, WaiterPtr> _pending;
  std::vector<std::pair<Event, WaiterPtr>> _eventWaiters;
  std::optional<double> _timePos;
  std::optional<double> _duration;
  bool _paused = true;
  bool _eofReached = false;
  qint64 _width = 0;
  qint64 _height = 0;
  std::optional<QString> _error;
  // Replies to the queries of the loaded file's announced picture (see announcedSize()).
  struct Announced {
    qint64 width = 0;
    qint64 height = 0;
    double pixelAspect = 1.0;
    int rotation = 0;
    int replies = 0;
  };
  Announced _announced;
  // Counts loads and recycles, so a late reply about an earlier file is recognised.
  quint64 _loadCount = 0;
  bool _idle = true;
  bool _pitchCorrection = true;
  bool _pitchKeepingFilter = false;
};

}  // namespace vantelo
