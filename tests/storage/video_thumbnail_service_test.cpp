/*
 * Checks how covers are requested from a host handler and deleted again. Each test registers a
 * small coroutine as the host on the thumbnails channel, or none, then calls the service and looks
 * at the answer, the files and the captured log. Failures come back as an absent cover with one
 * log line, not as an exception. The last group checks that neither a pack id, a host's reply nor
 * a delete request reaches files outside the library's media folders. The log and the last host
 * arguments are globals shared by the tests, so they are cleared where a test depends on them
 * being empty.
 */
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/fs/paths.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// Global because Qt's message handler is a plain function pointer and cannot carry state.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) { g_log.append(message); }

// Redirects Qt's messages for as long as it lives. The handler is process-wide, so the previous
// one has to be put back or later tests would log into g_log as well.
class LogCapture {
 public:
  LogCapture() : _previous(qInstallMessageHandler(captureLog)) { g_log.clear(); }
  ~LogCapture() { qInstallMessageHandler(_previous); }

 private:
  QtMessageHandler _previous;
};

QVariantMap g_lastArgs;
// A host that works: it keeps the arguments for the test, writes the file where it was told to and
// answers with that path.
QCoro::Task<QVariant> writingHost(QString method, QVariant args) {
  if (method != QStringLiteral("generateThumbnail")) throwNotImplemented(QStringLiteral("vantelo/thumbnails"), method);
  g_lastArgs = args.toMap();
  const QString out = g_lastArgs.value(QStringLiteral("outputPath")).toString();
  test::writeFile(out, "jpeg");
  co_return out;
}
QCoro::Task<QVariant> failingHost(QString, QVariant) {
  throw PlatformException(QStringLiteral("thumbnail_failed"), QStringLiteral("cannot decode"));
  // Never reached, but it makes the function a coroutine, so the exception travels through the
  // task instead of leaving the call itself.
  co_return QVariant();
}
QCoro::Task<QVariant> silentHost(QString, QVariant) { co_return QVariant(); }

class ThumbnailTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString root = dir.filePath("vantelo");
  QString video = test::writeFile(dir.filePath("in/clip.mp4"), "video");
  ChannelRegistry registry;
  // Keeps a pointer to registry, which therefore has to be declared before it.
  VideoThumbnailService service{&registry};
};

TEST_F(ThumbnailTest, AsksTheHostForTheCoverOfThePack) {
  registry.setHandler(QStringLiteral("vantelo/thumbnails"), writingHost);
  LogCapture log;
  const auto cover = test::await(service.generate(QStringLiteral("pack_1"), root, video));
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(*cover, root + "/pack_covers/pack_1.jpg");
  EXPECT_EQ(g_lastArgs.value("videoPath").toString(), video);
  EXPECT_EQ(g_lastArgs.value("outputPath").toString(), *cover);
  EXPECT_TRUE(g_log.isEmpty());
}

// A working host is registered, so the absent answer comes from the missing video. The covers
// folder must not appear and nothing is logged, unlike the failures below.
TEST_F(ThumbnailTest, AMissingVideoAnswersAbsentWithoutTouchingTheLibrary) {
  registry.setHandler(QStringLiteral("vantelo/thumbnails"), writingHost);
  LogCapture log;
  EXPECT_FALSE(test::await(service.generate(QStringLiteral("pack_1"), root, dir.filePath("missing.mp4"))));
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_covers"));
  EXPECT_TRUE(g_log.isEmpty());
}

struct FailureCase {
  const char* name;
  ChannelHandler handler;  // empty: no host handler registered
  const char* logLine;     // empty: nothing logged
};

class ThumbnailFailure : public ThumbnailTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ThumbnailFailure, AnswersAbsentAndLogsOneLine) {
  // An empty handler is not registered at all, which makes the call fail as it does without a
  // host.
  if (GetParam().handler) registry.setHandler(QStringLiteral("vantelo/thumbnails"), GetParam().handler);
  LogCapture log;
  EXPECT_FALSE(test::await(service.generate(QStringLiteral("pack_1"), root, video)));
  if (*GetParam().logLine == '\0') {
    EXPECT_TRUE(g_log.isEmpty());
  } else {
    ASSERT_EQ(g_log.size(), 1);
    EXPECT_EQ(g_log.front(), QString::fromUtf8(GetParam().logLine));
  }
}

// An error and an empty reply are kept apart: both give no cover, but a host that answers with
// nothing is not reported as a failure.
INSTANTIATE_TEST_SUITE_P(
    Replies, ThumbnailFailure,
    ::testing::Values(
        FailureCase{"NoHost",
                    {},
                    "VideoThumbnailService.generate failed: MissingPluginException(No implementation found for "
                    "method generateThumbnail on channel vantelo/thumbnails)"},
        FailureCase{"ErrorReply", failingHost,
                    "VideoThumbnailService.generate failed: PlatformException(thumbnail_failed, cannot decode, "
                    "null, null)"},
        FailureCase{"EmptyReply", silentHost, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbnailTest, AFolderThatCannotBeCreatedAnswersAbsentAndLogs) {
  registry.setHandler(QStringLiteral("vantelo/thumbnails"), writingHost);
  // A plain file takes the folder's name, so creating the folder must fail. Only the start of the
  // message is compared, since the rest is not fixed here.
  test::writeFile(root + "/pack_covers", "a file where the folder should be");
  LogCapture log;
  EXPECT_FALSE(test::await(service.generate(QStringLiteral("pack_1"), root, video)));
  ASSERT_EQ(g_log.size(), 1);
  EXPECT_TRUE(g_log.front().startsWith("VideoThumbnailService.generate failed: FileSystemException: "));
}

TEST_F(ThumbnailTest, CoversDirIsCreatedWithItsParents) {
  const QString folder = test::await(service.coversDir(dir.filePath("a/b/vantelo")));
  EXPECT_EQ(folder, dir.filePath("a/b/vantelo/pack_covers"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// An absent path, an empty one, a missing file and a folder are passed first, and the real cover
// must survive them all before it is deleted by its own path.
TEST_F(ThumbnailTest, DeleteCoverRemovesTheFileAndIgnoresEverythingElse) {
  const QString cover = test::writeFile(root + "/pack_covers/pack_1.jpg", "jpeg");
  test::await(service.deleteCover(std::nullopt, root));
  test::await(service.deleteCover(QString(), root));
  test::await(service.deleteCover(dir.filePath("missing.jpg"), root));
  test::await(service.deleteCover(root, root));  // a folder: not deleted, no error
  EXPECT_TRUE(QFileInfo::exists(cover));
  test::await(service.deleteCover(cover, root));
  EXPECT_FALSE(QFileInfo::exists(cover));
  EXPECT_TRUE(QFileInfo(root).isDir());
}

// ---- Covers stay inside the library ----

class UnsafeCoverIds : public ThumbnailTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeCoverIds, WriteNothingAndAnswerAbsent) {
  registry.setHandler(QStringLiteral("vantelo/thumbnails"), writingHost);
  // An earlier test may have filled this, and the check below reads emptiness as proof that the
  // host was not called.
  g_lastArgs.clear();
  QString id = QString::fromUtf8(GetParam());
  id.replace("%OUT%", dir.filePath("outside"));
  LogCapture log;
  EXPECT_FALSE(test::await(service.generate(id, root, video)));
  EXPECT_TRUE(g_lastArgs.isEmpty());  // the host was never asked
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("outside")));
  // Even the library folder is not created, so the id is refused before any folder is made.
  EXPECT_FALSE(QFileInfo::exists(root));
  ASSERT_EQ(g_log.size(), 1);
  EXPECT_TRUE(g_log.front().startsWith("VideoThumbnailService.generate failed: "));
}

// From pack_covers, ../../outside/x would land in the outside folder next to the library, and
// %OUT% becomes that folder's absolute path. The others are a nested name, the parent folder, an
// empty id and a backslash.
INSTANTIATE_TEST_SUITE_P(Ids, UnsafeCoverIds, ::testing::Values("../../outside/x", "%OUT%/x", "a/b", "..", "", "a\\b"));

QCoro::Task<QVariant> hostWritingElsewhere(QString, QVariant args) {
  const QString out = args.toMap().value(QStringLiteral("outputPath")).toString();
  // Three steps up from vantelo/pack_covers/pack_1.jpg lead to the folder that holds the library,
  // so the file exists but lies outside it.
  co_return test::writeFile(path::join(path::dirname(path::dirname(path::dirname(out))), "elsewhere.jpg"), "jpeg");
}

// The id is fine here; it is the path in the reply that gets refused, so the service does not
// simply pass on what the host answers.
TEST_F(ThumbnailTest, ACoverTheHostWroteOutsideTheLibraryIsNotTaken) {
  registry.setHandler(QStringLiteral("vantelo/thumbnails"), hostWritingElsewhere);
  LogCapture log;
  EXPECT_FALSE(test::await(service.generate(QStringLiteral("pack_1"), root, video)));
  ASSERT_EQ(g_log.size(), 1);
  EXPECT_TRUE(g_log.front().startsWith("VideoThumbnailService.generate failed: "));
}

TEST_F(ThumbnailTest, DeleteCoverLeavesAFileOutsideTheMediaFoldersAndSaysSo) {
  const QString foreign = test::writeFile(dir.filePath("elsewhere/cover.jpg"), "user's");
  // Lies inside the library but in none of its media folders, which is not enough for it to be
  // deleted.
  const QString inRoot = test::writeFile(root + "/cover.jpg", "user's");
  LogCapture log;
  test::await(service.deleteCover(foreign, root));
  test::await(service.deleteCover(inRoot, root));
  // Starts like a cover path but resolves to the foreign file, so comparing the bare prefix would
  // delete it.
  test::await(service.deleteCover(root + "/pack_covers/../../elsewhere/cover.jpg", root));
  EXPECT_TRUE(QFileInfo::exists(foreign));
  EXPECT_TRUE(QFileInfo::exists(inRoot));
  // One line for each of the three refusals.
  EXPECT_EQ(g_log.size(), 3);
}

}  // namespace
