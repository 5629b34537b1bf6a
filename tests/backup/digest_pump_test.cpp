// The pump that reads, hashes and writes at once: the same bytes and digest as a plain read of
// the input, across the buffer boundaries and its ring of buffers, with and without an output,
// one pump reused for several inputs, and a failing write reported instead of a digest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "core/errors.h"
#include "features/library_backup/digest_pump.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {
namespace {

QByteArray pattern(qint64 size, int seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 x = 2463534242u + static_cast<quint32>(seed);
  for (qint64 i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x & 0xff);
  }
  return bytes;
}

int openFor(const QString& path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path.toStdString();
  return fd;
}

struct Shape {
  qint64 size;
  qint64 limit;  // -1: the size plus one, as the export asks
  qint64 maxRead;
};

class DigestPumpShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(DigestPumpShapes, CopiesAndHashesExactlyTheBytesRead) {
  const Shape shape = GetParam();
  QTemporaryDir dir;
  const QByteArray input = pattern(shape.size, static_cast<int>(shape.size % 97));
  {
    QFile file(dir.filePath("in"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(input), input.size());
  }
  const qint64 limit = shape.limit < 0 ? shape.size + 1 : shape.limit;
  const QByteArray expected = input.left(std::min(limit, shape.size));
  DigestPump pump;
  // Twice through one pump: its threads and buffers are reused between inputs.
  for (int round = 0; round < 2; ++round) {
    const int in = openFor(dir.filePath("in"), O_RDONLY);
    const QString outPath = dir.filePath(QStringLiteral("out%1").arg(round));
    const int out = openFor(outPath, O_WRONLY | O_CREAT | O_EXCL);
    const PumpResult result = pump.pump(in, limit, out, "in", outPath, shape.maxRead);
    ::close(in);
    ::close(out);
    EXPECT_EQ(result.bytes, expected.size());
    EXPECT_EQ(result.sha256, Sha256Digest::hexOf(expected));
    QFile copy(outPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll() == expected);
  }
  // Without an output the digest is the same.
  const int in = openFor(dir.filePath("in"), O_RDONLY);
  const PumpResult hashed = pump.pump(in, limit, -1, "in", QString(), shape.maxRead);
  ::close(in);
  EXPECT_EQ(hashed.bytes, expected.size());
  EXPECT_EQ(hashed.sha256, Sha256Digest::hexOf(expected));
}

constexpr qint64 kMiB = 1 << 20;
INSTANTIATE_TEST_SUITE_P(Sizes, DigestPumpShapes,
                         ::testing::Values(Shape{0, -1, kMiB}, Shape{1, -1, kMiB}, Shape{kMiB - 1, -1, kMiB},
                                           Shape{kMiB, -1, kMiB}, Shape{kMiB + 1, -1, 64 * 1024},
                                           Shape{9 * kMiB + 12345, -1, 64 * 1024}, Shape{3 * kMiB, 2 * kMiB + 7, kMiB},
                                           Shape{5 * kMiB, 0, kMiB}));

TEST(DigestPump, AFailingWriteIsReportedAndThePumpStaysUsable) {
  QTemporaryDir dir;
  const QByteArray input = pattern(6 * kMiB, 3);
  {
    QFile file(dir.filePath("in"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(input), input.size());
  }
  DigestPump pump;
  const int in = openFor(dir.filePath("in"), O_RDONLY);
  // A descriptor open for reading only: every write fails with EBADF.
  const int readOnly = openFor(dir.filePath("in"), O_RDONLY);
  EXPECT_THROW(pump.pump(in, input.size(), readOnly, "in", "read-only", kMiB), FileSystemError);
  ::close(in);
  ::close(readOnly);

  const int again = openFor(dir.filePath("in"), O_RDONLY);
  const PumpResult result = pump.pump(again, input.size(), -1, "in", QString(), kMiB);
  ::close(again);
  EXPECT_EQ(result.bytes, input.size());
  EXPECT_EQ(result.sha256, Sha256Digest::hexOf(input));
}

}  // namespace
}  // namespace vantelo::backup
