#pragma once

// SHA-256 through OpenSSL's EVP interface (hardware-accelerated where the CPU offers it).

#include <QByteArray>
#include <QString>
#include <cstddef>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace vantelo::backup {

class Sha256Digest {
 public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  void update(const void* data, std::size_t size);
  void update(const QByteArray& data) { update(data.constData(), static_cast<std::size_t>(data.size())); }
  // The digest as 64 lowercase hexadecimal characters; the object must not be used afterwards.
  QString finishHex();

  static QString hexOf(const QByteArray& data);
  // 64 "0" characters: the digest field of an inventory taken without digests.
  static QString zeroHex();

 private:
  EVP_MD_CTX* _ctx;
};

// Digest of a whole regular file, streamed (links are not followed). Fails with a
// FileSystemError. Blocks: call on a worker.
QString sha256OfFile(const QString& path, qint64* bytesRead = nullptr);

}  // namespace vantelo::backup
