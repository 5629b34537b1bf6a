#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantelo {

namespace {

constexpr int kConnectMs = 500;
const QByteArray kActivate = QByteArrayLiteral("activate\n");

QString runtimeFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}

// Holds an flock on a file beside the socket while an instance checks for and takes the
// socket: two programs started at once would otherwise both find no instance, and the second's
// removal of the "stale" socket would cut the first off.
class ClaimGuard {
 public:
  explicit ClaimGuard(const QString& file)
      : _fd(::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (_fd < 0) {
      qWarning() << "SingleInstance: cannot open" << file;
      return;
    }
    while (::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~ClaimGuard() {
    if (_fd >= 0) ::close(_fd);
  }
  ClaimGuard(const ClaimGuard&) = delete;
  ClaimGuard& operator=(const ClaimGuard&) = delete;

 private:
  int _fd;
};

}  // namespace

SingleInstance::SingleInstance(QString libraryRoot, QObject* parent) : QObject(parent), _name(serverName(libraryRoot)) {
  connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::_onConnection);
}

QString SingleInstance::serverName(const QString& libraryRoot) {
  const QByteArray key = QByteArray::number(static_cast<qulonglong>(::getuid())) + '\n' +
                         QDir::cleanPath(QDir(libraryRoot).absolutePath()).toUtf8();
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
  return QDir(runtimeFolder()).filePath(QStringLiteral("vantelo-") + digest + QStringLiteral(".socket"));
}

bool SingleInstance::_askRunning() {
  QLocalSocket socket;
  socket.connectToServer(_name);
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(kActivate);
  if (!socket.waitForBytesWritten(kConnectMs)) {
    qWarning() << "SingleInstance: the running instance did not take the request";
  }
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::handOverToRunning() {
  QDir().mkpath(QFileInfo(_name).absolutePath());
  ClaimGuard guard(_name + QStringLiteral(".lock"));
  if (_askRunning()) return true;
  // Nobody answered: a socket still there was left by an instance that crashed.
  QLocalServer::removeServer(_name);
  _server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!_server.listen(_name)) {
    // The program still runs, only a later start will not find it.
    qWarning().noquote() << QStringLiteral("SingleInstance: cannot listen on ") + _name + QStringLiteral(": ") +
                                _server.errorString();
  }
  return false;
}

void SingleInstance::_onConnection() {
  while (QLocalSocket* socket = _server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
      if (socket->readAll().contains(kActivate.trimmed())) Q_EMIT activationRequested();
    });
  }
}

}  // namespace vantelo
