// The recording state machine over a fake camera, a fake reference and a fake repository, on a
// clock moved by hand: one table of event scripts, each with the state it must end in.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>
#include <limits>

#include "core/errors.h"
#include "features/recording/presentation/recording_view_model.h"
#include "recording_fakes.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

// Everything one recording needs, wired together. The order of the members matters: the folder
// comes first because later initialisers build paths from it, and the view model comes after the
// clock, camera, player and repository, so it is destroyed before them.
struct Recorder {
  QTemporaryDir dir;
  ManualRecordingClock clock;
  std::shared_ptr<FakeCam> cam = std::make_shared<FakeCam>();
  std::unique_ptr<ClockedPlayer> player = std::make_unique<ClockedPlayer>(&clock);
  std::shared_ptr<FakeTakeRepository> takes = std::make_shared<FakeTakeRepository>(dir.filePath("library"));
  std::unique_ptr<RecordingViewModel> vm;
  QList<RecordingStatus> seen;

  Recorder() {
    QDir().mkpath(cameraFolder());
    RecordingViewModel::Options options;
    options.clock = &clock;
    options.cameraFolder = cameraFolder();
    vm = std::make_unique<RecordingViewModel>(takes, options);
    // The signal may fire several times within one status, for instance as the seconds count down,
    // so a status is added only when it differs from the last one. The list then reads as the
    // sequence of transitions.
    QObject::connect(vm.get(), &RecordingViewModel::changed, [this] {
      if (seen.isEmpty() || seen.back() != vm->status()) seen.append(vm->status());
    });
  }
  QString cameraFolder() const { return dir.filePath("camera"); }
  // The number in the name comes from the counter below; raising it gives the next recording a
  // file of its own.
  QString cameraFile() const { return dir.filePath(QStringLiteral("camera/recording_%1.mp4").arg(recordings)); }
  int recordings = 1;

  // The default section of 10 s to 14 s lies inside the fake reference's 60 s. The player is
  // passed as a raw pointer and stays owned by the recorder.
  RecordingStartRequest request(qint64 startMs = 10'000, qint64 endMs = 14'000) {
    RecordingStartRequest r;
    r.handle = cam;
    r.path = cameraFile();
    r.packId = QStringLiteral("pack_1");
    r.player = player.get();
    r.referencePath = QStringLiteral("/videos/teacher.mp4");
    r.startMs = startMs;
    r.endMs = endMs;
    return r;
  }
  // Starts a recording and runs the countdown through; the start task is returned.
  QCoro::Task<void> startAndCount() {
    QCoro::Task<void> started = vm->start(request());
    // 300 steps of 10 ms end exactly when the three second countdown does. With the gates open and
    // nothing failing, the recorder is recording afterwards and the clock stands at the moment the
    // reference started.
    clock.run(milliseconds(3000), milliseconds(10));
    return started;
  }
};

// What a script leaves for the checks.
struct Outcome {
  // Either part may be empty: no take when nothing was saved or the script does not care, and no
  // text when the task ended without an exception.
  std::optional<PracticeTake> take;
  std::optional<QString> thrown;
};

// One script with the state it must leave. The saves are attempts, failed ones included, since the
// fake repository counts before it fails. An error of none is not compared, so it makes no claim
// about the view model's error.
struct Case {
  const char* name;
  std::function<Outcome(Recorder&)> script;
  RecordingStatus finalStatus;
  int saves;
  bool pendingTake;
  std::optional<QString> error;
  std::function<void(Recorder&, const Outcome&)> more = nullptr;
};

// Moves the manual clock on (the recorder samples the reference in small sleeps) until the task
// has finished, at most a minute of its time.
template <typename Task>
void settle(ManualRecordingClock& clock, Task& task) {
  for (int i = 0; i < 60'000 && !task.isReady(); ++i) {
    clock.advance(milliseconds(1));
    // Results from worker threads arrive through the event loop, which the manual clock does not
    // drive, so it gets a turn every 50 steps. When the minute is used up the loop ends with the
    // task still unfinished.
    if (i % 50 == 0) QCoreApplication::processEvents();
  }
}

std::optional<QString> failureOf(ManualRecordingClock& clock, QCoro::Task<void>& task) {
  // The clock has to be moved first: a plain await would not advance it, and a task asleep on it
  // would never wake.
  settle(clock, task);
  try {
    await(std::move(task));
  } catch (const std::exception& error) {
    return errorText(error);
  }
  return std::nullopt;
}

// The variant for tasks with a result. The value is written on success alone, so a caller can tell
// a failure from an answer that is itself empty. The task is moved from and cannot be awaited a
// second time.
template <typename T>
std::optional<QString> failureOf(ManualRecordingClock& clock, QCoro::Task<T>& task, std::optional<T>* value = nullptr) {
  settle(clock, task);
  try {
    T result = await(std::move(task));
    if (value) *value = result;
  } catch (const std::exception& error) {
    return errorText(error);
  }
  return std::nullopt;
}

// A reference on a busy machine: its pictures move in frame steps, and from `shiftAtUs` on
// (steady clock) it shows each one 6 ms sooner than before (it caught up with its sound).
class ShiftingPlayer : public ClockedPlayer {
 public:
  explicit ShiftingPlayer(ManualRecordingClock* clock) : ClockedPlayer(clock), _clock(clock) {}
  // The shift is added before rounding down to a frame, so it shows only near a frame's end. A
  // media time of 10 028 000 µs lies in frame 300 and reads 9 999 900; with the 6 000 added it
  // reaches frame 301 and reads 10 033 233.
  std::chrono::microseconds position() const override {
    constexpr qint64 kFrameUs = 33'333;
    qint64 media = ClockedPlayer::position().count();
    if (playing && _clock->steadyMicros() >= shiftAtUs) media += 6'000;
    return std::chrono::microseconds(media / kFrameUs * kFrameUs);
  }
  // At the largest value the shift never comes; a test sets a real time once it knows when the
  // reference started.
  qint64 shiftAtUs = std::numeric_limits<qint64>::max();

 private:
  ManualRecordingClock* _clock;
};

// The scripts capture nothing and work on the recorder they are given, so the cases share no state
// and can run in any order.
const Case kCases[] = {
    {"cancel_in_countdown",
     [](Recorder& r) {
       QCoro::Task<void> started = r.vm->start(r.request());
       // 1.2 s into a count of three, one full second has gone and 2 is showing.
       r.clock.advance(milliseconds(1200));
       EXPECT_EQ(r.vm->countdownSeconds(), 2);
       r.vm->cancelCountdown();
       // Runs past the end of the original countdown, so a sleep that was still pending wakes up
       // and has its chance to start the camera by mistake.
       r.clock.run(milliseconds(3000), milliseconds(10));
       EXPECT_TRUE(started.isReady());
       return Outcome{};
     },
     RecordingStatus::idle, 0, false, std::nullopt,
     [](Recorder& r, const Outcome&) {
       EXPECT_EQ(r.cam->starts, 0) << "the camera is never touched";
       EXPECT_EQ(r.player->positionValue, milliseconds(10'000)) << "paused at the section start";
       EXPECT_EQ(r.player->plays, 0);
     }},
    {"cancel_while_camera_starts_saves_what_was_recorded",
     [](Recorder& r) {
       // Holds the camera's start open, which keeps the view model in the starting status long
       // enough to cancel there.
       r.cam->startGate.closed = true;
       QCoro::Task<void> started = r.startAndCount();
       EXPECT_EQ(r.vm->status(), RecordingStatus::starting);
       r.vm->cancelStart();
       // The camera cannot be called back once asked: it starts recording now, and the cancelled
       // start has to stop it and save what it wrote.
       r.cam->startGate.open();
       r.clock.run(milliseconds(100));
       EXPECT_TRUE(started.isReady());
       return Outcome{r.vm->lastSavedTake(), failureOf(r.clock, started)};
     },
     RecordingStatus::idle, 1, false, std::nullopt,
     [](Recorder& r, const Outcome& out) {
       ASSERT_TRUE(out.take);
       EXPECT_EQ(r.player->plays, 0) << "the reference never started";
       // A reference that never played covers no section, so the end equals the start.
       EXPECT_EQ(out.take->referenceEndMs(), out.take->referenceStartMs());
     }},
    {"two_stops_share_one_save",
     [](Recorder& r) {
       QCoro::Task<void> started = r.startAndCount();
       EXPECT_EQ(r.vm->status(), RecordingStatus::recording);
       r.clock.run(milliseconds(2000), milliseconds(5));
       // Keeps the first save from finishing, so the second stop arrives while the first is still
       // at work.
       r.takes->saveGate.closed = true;
       QCoro::Task<std::optional<PracticeTake>> first = r.vm->stop();
       QCoro::Task<std::optional<PracticeTake>> second = r.vm->stop();
       r.clock.run(milliseconds(100));
       EXPECT_EQ(r.vm->status(), RecordingStatus::saving);
       r.takes->saveGate.open();
       // The outer optional is set when the stop returned, the inner one when it returned a take;
       // both have to hold before the ids can be compared.
       std::optional<std::optional<PracticeTake>> a, b;
       EXPECT_FALSE(failureOf(r.clock, first, &a));
       EXPECT_FALSE(failureOf(r.clock, second, &b));
       EXPECT_TRUE(a && *a && b && *b && (*a)->id() == (*b)->id())
           << (a && *a ? (*a)->id().toStdString() : "none") << " " << (b && *b ? (*b)->id().toStdString() : "none");
       EXPECT_EQ(r.cam->stops, 1);
       return Outcome{a ? *a : std::nullopt, std::nullopt};
     },
     RecordingStatus::idle, 1, false, std::nullopt,
     [](Recorder& r, const Outcome& out) {
       ASSERT_TRUE(out.take);
       // "take_" + the wall clock in microseconds when the camera started (3 s in) + "_" + counter.
       EXPECT_EQ(out.take->id(), QStringLiteral("take_1767200003000000_0"));
       // Two seconds of recording from 10 000 ms at normal speed end near 12 000 ms, with 100 ms
       // allowed on either side.
       EXPECT_GE(out.take->referenceEndMs(), 11'900);
       EXPECT_LE(out.take->referenceEndMs(), 12'100);
       EXPECT_EQ(r.seen, (QList<RecordingStatus>{RecordingStatus::countdown, RecordingStatus::starting,
                                                 RecordingStatus::recording, RecordingStatus::stopping,
                                                 RecordingStatus::saving, RecordingStatus::idle}));
     }},
    {"failing_save_blocks_new_starts_until_retry_succeeds",
     [](Recorder& r) {
       QCoro::Task<void> started = r.startAndCount();
       r.clock.run(milliseconds(1000), milliseconds(5));
       r.takes->failing = true;
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       EXPECT_TRUE(failureOf(r.clock, stopped));
       EXPECT_EQ(r.vm->status(), RecordingStatus::saveFailed);
       EXPECT_EQ(r.vm->error(), QString::fromUtf8(kRecordingSaveFailed));
       // The unsaved take would be lost if a new recording replaced it, so the start is refused
       // and the status must not move.
       QCoro::Task<void> again = r.vm->start(r.request());
       EXPECT_EQ(failureOf(r.clock, again), QStringLiteral("Bad state: ") + QString::fromUtf8(kRecordingBusy));
       EXPECT_EQ(r.vm->status(), RecordingStatus::saveFailed);
       EXPECT_TRUE(QFile::exists(r.cameraFile())) << "the recorded file is kept for the retry";
       r.takes->failing = false;
       // The retry works from the pending take without the camera. It is the second attempt, hence
       // the 2 saves expected below.
       QCoro::Task<PracticeTake> retried = r.vm->retrySave();
       std::optional<PracticeTake> take;
       EXPECT_FALSE(failureOf(r.clock, retried, &take));
       return Outcome{take, std::nullopt};
     },
     RecordingStatus::idle, 2, false, std::nullopt},
    {"stop_in_idle_answers_none",
     [](Recorder& r) {
       // With nothing to stop the task is finished as soon as it is returned, and its answer is an
       // empty optional rather than an error.
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       EXPECT_TRUE(stopped.isReady());
       std::optional<std::optional<PracticeTake>> answer;
       EXPECT_FALSE(failureOf(r.clock, stopped, &answer));
       EXPECT_TRUE(answer && !*answer);
       return Outcome{};
     },
     RecordingStatus::idle, 0, false, std::nullopt},
    {"camera_leaves_no_file_the_take_is_dropped",
     [](Recorder& r) {
       // The fake camera stops but answers no recording, and no longer claims to record. There is
       // nothing to retry with, so no pending take stays behind.
       r.cam->writes.reset();
       QCoro::Task<void> started = r.startAndCount();
       r.clock.run(milliseconds(500), milliseconds(5));
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       return Outcome{std::nullopt, failureOf(r.clock, stopped)};
     },
     RecordingStatus::failed, 0, false, QString::fromUtf8(kRecordingNothingWritten),
     [](Recorder& r, const Outcome& out) {
       EXPECT_EQ(out.thrown, QStringLiteral("Bad state: ") + QString::fromUtf8(kRecordingNothingWritten));
       QCoro::Task<void> again = r.vm->start(r.request());
       EXPECT_EQ(r.vm->status(), RecordingStatus::countdown) << "a new recording is not refused";
       // Ends the new countdown and lets its sleeps run out before the recorder is destroyed.
       r.vm->cancelCountdown();
       r.clock.run(milliseconds(3000), milliseconds(10));
     }},
    {"camera_leaves_an_empty_file_the_take_is_dropped",
     [](Recorder& r) {
       // Here a file does exist on disk, yet the camera answers none for it; the outcome has to
       // match that of a missing file.
       r.cam->writes = QByteArray();
       QCoro::Task<void> started = r.startAndCount();
       r.clock.run(milliseconds(500), milliseconds(5));
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       return Outcome{std::nullopt, failureOf(r.clock, stopped)};
     },
     RecordingStatus::failed, 0, false, QString::fromUtf8(kRecordingNothingWritten)},
    {"stop_fails_while_camera_still_records_keeps_recording",
     [](Recorder& r) {
       r.cam->writes.reset();
       // The one difference from the dropped take above: the camera still reports that it records.
       // The view model goes back to recording and keeps the take, so that another stop can be
       // tried.
       r.cam->recordingAfterFailedStop = true;
       QCoro::Task<void> started = r.startAndCount();
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       return Outcome{std::nullopt, failureOf(r.clock, stopped)};
     },
     RecordingStatus::recording, 0, true, QString::fromUtf8(kRecordingStopFailed)},
    {"camera_refuses_to_record",
     [](Recorder& r) {
       // The camera throws before it has written anything, so the start fails outright and the
       // camera's own error reaches the caller of start().
       r.cam->refuseStart = true;
       QCoro::Task<void> started = r.startAndCount();
       return Outcome{std::nullopt, failureOf(r.clock, started)};
     },
     RecordingStatus::failed, 0, false, QString::fromUtf8(kRecordingStartFailed),
     [](Recorder&, const Outcome& out) { EXPECT_EQ(out.thrown, QStringLiteral("Bad state: recordVideo 返回 false")); }},
    {"reference_fails_to_start_the_recorded_file_is_kept",
     [](Recorder& r) {
       // The camera is already recording when the reference fails. Its file is worth keeping, so
       // the state is a failed save with a pending take, although no save has been attempted.
       r.player->failing.insert(QStringLiteral("play"));
       QCoro::Task<void> started = r.startAndCount();
       return Outcome{std::nullopt, failureOf(r.clock, started)};
     },
     RecordingStatus::saveFailed, 0, true, QString::fromUtf8(kRecordingStartFailed),
     [](Recorder& r, const Outcome&) { EXPECT_EQ(r.vm->pendingTake()->videoPath(), r.cameraFile()); }},
    {"empty_section_is_refused_and_changes_nothing",
     [](Recorder& r) {
       // Start and end are equal, a section of no length. The refusal sets an error but leaves the
       // status at idle, with no countdown begun.
       QCoro::Task<void> started = r.vm->start(r.request(5000, 5000));
       return Outcome{std::nullopt, failureOf(r.clock, started)};
     },
     RecordingStatus::idle, 0, false, QString::fromUtf8(kRecordingInvalidRange)},
    {"section_beyond_the_video_is_refused",
     [](Recorder& r) {
       // The section ends at 61 s while the fake reference is 60 s long.
       QCoro::Task<void> started = r.vm->start(r.request(5000, 61'000));
       return Outcome{std::nullopt, failureOf(r.clock, started)};
     },
     RecordingStatus::idle, 0, false, QString::fromUtf8(kRecordingInvalidRange)},
    {"camera_not_ready_is_refused",
     [](Recorder& r) {
       r.cam->ready = false;
       QCoro::Task<void> started = r.vm->start(r.request());
       return Outcome{std::nullopt, failureOf(r.clock, started)};
     },
     RecordingStatus::idle, 0, false, QString::fromUtf8(kRecordingNotReady)},
    {"saved_take_removes_the_camera_file",
     [](Recorder& r) {
       QCoro::Task<void> started = r.startAndCount();
       r.clock.run(milliseconds(1000), milliseconds(5));
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       std::optional<std::optional<PracticeTake>> take;
       EXPECT_FALSE(failureOf(r.clock, stopped, &take));
       // The removal runs on a worker: once the pool is idle it has happened.
       QThreadPool::globalInstance()->waitForDone();
       // Delivers whatever the worker posted back to this thread before the files are checked.
       QCoreApplication::processEvents();
       return Outcome{take ? *take : std::nullopt, std::nullopt};
     },
     RecordingStatus::idle, 1, false, std::nullopt,
     [](Recorder& r, const Outcome& out) {
       ASSERT_TRUE(out.take);
       EXPECT_FALSE(QFile::exists(r.cameraFile())) << "the camera's copy is not kept twice";
       EXPECT_TRUE(QFile::exists(out.take->videoPath())) << "the library's copy stays";
     }},
    {"take_carries_a_clock_alignment",
     [](Recorder& r) {
       QCoro::Task<void> started = r.startAndCount();
       // The camera's first frame was captured 120 ms before the reference started.
       r.cam->firstFrameCaptureUs = r.clock.steadyMicros() - 120'000;
       // Single millisecond steps, so the reference samples taken between short sleeps fall close
       // to the times they were meant for.
       r.clock.run(milliseconds(4000), milliseconds(1));
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       std::optional<std::optional<PracticeTake>> take;
       EXPECT_FALSE(failureOf(r.clock, stopped, &take));
       return Outcome{take ? *take : std::nullopt, std::nullopt};
     },
     RecordingStatus::idle, 1, false, std::nullopt,
     [](Recorder&, const Outcome& out) {
       ASSERT_TRUE(out.take);
       ASSERT_TRUE(out.take->alignment()) << "a valid alignment passes the drift check";
       // The reference's start (10 000 ms) lies 120 ms into the file: the unaligned mapping
       // would put it at 0.
       EXPECT_NEAR(out.take->mappedPositionUs(10'000), 120'000, 2'000);
       // Two seconds further into the reference lie two seconds further into the file: 120 000 + 2
       // 000 000 = 2 120 000 µs.
       EXPECT_NEAR(out.take->mappedPositionUs(12'000), 2'120'000, 2'000);
     }},
    {"take_keeps_its_alignment_when_the_reference_shifts_once",
     [](Recorder& r) {
       auto shifting = std::make_unique<ShiftingPlayer>(&r.clock);
       ShiftingPlayer* reference = shifting.get();
       // The player is swapped before the request is built, since the request copies the raw
       // pointer. The recorder owns the new one, so the local pointer stays valid through the
       // script.
       r.player = std::move(shifting);
       QCoro::Task<void> started = r.startAndCount();
       r.cam->firstFrameCaptureUs = r.clock.steadyMicros() - 120'000;
       // A second and a half into the take the reference shows its pictures 6 ms sooner: samples on either
       // side of that do not agree, two on the same side do.
       reference->shiftAtUs = r.clock.steadyMicros() + 1'500'000;
       // The shift falls 1.5 s into these 4 s, which leaves 2.5 s of steady playback after it for
       // samples that agree.
       r.clock.run(milliseconds(4000), milliseconds(1));
       QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
       std::optional<std::optional<PracticeTake>> take;
       EXPECT_FALSE(failureOf(r.clock, stopped, &take));
       return Outcome{take ? *take : std::nullopt, std::nullopt};
     },
     RecordingStatus::idle, 1, false, std::nullopt,
     [](Recorder&, const Outcome& out) {
       ASSERT_TRUE(out.take);
       // The tolerance below covers one frame step and the shift together: 33 333 + 6 000 = 39 333
       // µs, just under 40 000.
       ASSERT_TRUE(out.take->alignment()) << "two samples of one steady stretch make the alignment";
       // On the timebase before or after the shift: the reference's start 120 ms into the file,
       // give or take the 6 ms and a frame step.
       EXPECT_NEAR(out.take->mappedPositionUs(10'000), 120'000, 40'000);
     }},
};

class RecordingViewModelTest : public ::testing::TestWithParam<Case> {};

TEST_P(RecordingViewModelTest, EndsInTheExpectedState) {
  const Case& c = GetParam();
  Recorder r;
  const Outcome out = c.script(r);
  // The shared checks come before the case's own, because some of those start another recording
  // and change the status again.
  EXPECT_EQ(r.vm->status(), c.finalStatus);
  EXPECT_EQ(r.takes->saves, c.saves);
  EXPECT_EQ(r.vm->pendingTake().has_value(), c.pendingTake);
  if (c.error) {
    EXPECT_EQ(r.vm->error(), c.error);
  }
  if (c.more) c.more(r, out);
}

INSTANTIATE_TEST_SUITE_P(Events, RecordingViewModelTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingViewModel, TakeIdsCountUpPerRecorder) {
  Recorder r;
  QStringList ids;
  for (int i = 0; i < 2; ++i) {
    // A new file name for each round, while the view model stays the same; its counter is what
    // tells the two ids apart at the end.
    r.recordings = i + 1;
    QCoro::Task<void> started = r.startAndCount();
    r.clock.run(milliseconds(200), milliseconds(5));
    QCoro::Task<std::optional<PracticeTake>> stopped = r.vm->stop();
    settle(r.clock, stopped);
    const std::optional<PracticeTake> take = await(std::move(stopped));
    ASSERT_TRUE(take);
    ids << take->id();
  }
  EXPECT_TRUE(ids[0].endsWith(QStringLiteral("_0")));
  EXPECT_TRUE(ids[1].endsWith(QStringLiteral("_1")));
  EXPECT_TRUE(ids[1].startsWith(QStringLiteral("take_")));
}

TEST(RecordingViewModel, DisposedDuringCountdownAnnouncesNothing) {
  Recorder r;
  QCoro::Task<void> started = r.vm->start(r.request());
  // Taken after the start has announced the countdown, so any later entry would come from the
  // disposed view model.
  const qsizetype before = r.seen.size();
  r.vm->dispose();
  // Four seconds outlast the countdown, so a start that ignored the disposal would reach the
  // camera within this run.
  r.clock.run(milliseconds(4000), milliseconds(10));
  EXPECT_EQ(r.seen.size(), before);
  EXPECT_EQ(r.cam->starts, 0);
}

}  // namespace
}  // namespace vantelo::test
