#pragma once
#include <QLocalServer>
#include <QString>
#include <functional>

namespace st::app {

// The login-state query between a main window and the instance it launched.
// The launcher listens on a local socket named after its window identifier,
// in a directory only its user can enter; the new instance connects, sends
// the request line and reads one reply line.
enum LoginStateReply { lsNone = 0, lsAnonymous = 22, lsExpert = 33, lsPictureEditor = 44 };

// The socket of window `window` (decimal identifier, as -w carries it).
QString LoginStateServerName(qint64 window);

// Asks the server for the login state. A server that is missing, belongs to
// another user, is slower than timeoutMs or answers anything but 22, 33 or
// 44 gives lsNone.
int QueryLoginState(const QString& serverName, int timeoutMs = 3000);

// True when the process at the other end of a connected local socket runs as
// this process's user.
bool PeerIsSameUser(qintptr socketDescriptor);

// The answering side: replies to each request with what `answer` says, to
// this user's processes only.
class LoginStateServer : public QObject {
    Q_OBJECT
  public:
    explicit LoginStateServer(std::function<int()> answer, QObject* parent = nullptr);
    // Listens as window `window`; a stale socket of a dead process is
    // replaced. False when the socket cannot be made.
    bool listen(qint64 window);
    bool listenAt(const QString& serverName);
    bool isListening() const { return server_.isListening(); }
    QString fullServerName() const { return server_.fullServerName(); }

  signals:
    // After each reply sent.
    void answered(int reply);

  private:
    void serve(QLocalSocket* socket);
    std::function<int()> answer_;
    QLocalServer server_;
};

}  // namespace st::app
