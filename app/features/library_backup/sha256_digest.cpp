/*
 * Computes SHA-256 over memory or a file and returns it as lowercase hex. A digest object is fed
 * by update and ended once by finishHex; sha256OfFile does this block by block, so memory use does
 * not grow with the file.
 */
#include "features/library_backup/sha256_digest.h"

#include <openssl/evp.h>

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "core/errors.h"

namespace vantelo::backup {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

QString toHex(const unsigned char* bytes, unsigned int size) {
  QString out(static_cast<qsizetype>(size) * 2, Qt::Uninitialized);
  for (unsigned int i = 0; i < size; ++i) {
    out[2 * i] = QLatin1Char(kHexDigits[bytes[i] >> 4]);
    out[2 * i + 1] = QLatin1Char(kHexDigits[bytes[i] & 0x0F]);
  }
  return out;
}
}  // namespace

Sha256Digest::Sha256Digest() : _ctx(EVP_MD_CTX_new()) {
  if (_ctx == nullptr || EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here;
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(_ctx);
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256Digest::~Sha256Digest() { EVP_MD_CTX_free(_ctx); }

void Sha256Digest::update(const void* data, std::size_t size) {
  if (size == 0) return;
  if (EVP_DigestUpdate(_ctx, data, size) != 1) throw std::runtime_error("SHA-256 update failed");
}

QString Sha256Digest::finishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(_ctx, digest, &size) != 1) throw std::runtime_error("SHA-256 final failed");
  return toHex(digest, size);
}

QString Sha256Digest::hexOf(const QByteArray& data) {
  Sha256Digest digest;
  digest.update(data);
  return digest.finishHex();
}

QString Sha256Digest::zeroHex() { return QString(64, QLatin1Char('0')); }

QString sha256OfFile(const QString& path, qint64* bytesRead) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; links in
  // parent folders are still followed.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throwErrno(QStringLiteral("Cannot open file"), path);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Sha256Digest digest;
  std::vector<char> buffer(1 << 20);
  qint64 total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // A signal interrupted the read before it delivered data, so the same read is repeated.
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      throw FileSystemError(QStringLiteral("Cannot read file"), path, err);
    }
    if (n == 0) break;
    // A read may return less than the buffer holds, so only the n bytes delivered are hashed.
    digest.update(buffer.data(), static_cast<std::size_t>(n));
    total += n;
  }
  ::close(fd);
  if (bytesRead) *bytesRead = total;
  return digest.finishHex();
}

}  // namespace vantelo::backup
