#pragma once

// The program runs once per user and library: a second start hands its turn to the first (which
// brings its window forward) and ends. The instances meet at a local socket in the user's
// runtime folder whose name is made of the user id and the library folder, so two users, or two
// HOMEs of one user (as tests use), never see each other's instance.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vantelo {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString libraryRoot, QObject* parent = nullptr);

  // The meeting point of the instances for `libraryRoot`.
  static QString serverName(const QString& libraryRoot);

  // Asks a running instance to come forward: true when one answered (this start should end).
  // Otherwise this process becomes the instance others reach (a socket a crashed instance left
  // behind is replaced) and the answer is false. Blocks for at most a second: call it before
  // the window is shown.
  bool handOverToRunning();

 Q_SIGNALS:
  // Another start asked this instance to show itself.
  void activationRequested();

 private:
  bool _askRunning();
  void _onConnection();

  QString _name;
  QLocalServer _server;
};

}  // namespace vantelo
