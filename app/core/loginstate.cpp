/*
 * Both sides of a one-line query over a local socket. QueryLoginState connects, checks the peer's
 * user, sends kRequest and reads one numeric reply, all within one deadline. LoginStateServer
 * accepts connections, rejects peers of other users, requires exactly the request line and replies
 * with answer_'s value. Both sides cap a line at kMaxLine bytes and drop the connection on
 * anything else. Both derive the socket name from LoginStateServerName, so they must be given the
 * same window number.
 */
#include "app/core/loginstate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace st::app {

namespace {
// The server compares this byte for byte, newline included.
const QByteArray kRequest = QByteArrayLiteral("WM_LOGINSTATE\n");
constexpr int kMaxLine = 32;  // a reply is a few digits; more is not one

// One line, read with what is left of the deadline; empty when none came.
QByteArray readLine(QLocalSocket& s, const QDeadlineTimer& deadline) {
    QByteArray line;
    // The loop also ends once kMaxLine+1 bytes have come without a newline.
    while (!line.contains('\n') && line.size() <= kMaxLine) {
        // After a timeout while still connected the result is empty. After the peer closed, the
        // bytes so far are returned as they are, e.g. "33" without a newline still parses.
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(int(deadline.remainingTime())))
            return s.state() == QLocalSocket::ConnectedState ? QByteArray() : line;
        // Reads no more than keeps line within kMaxLine+1 bytes.
        line += s.read(kMaxLine + 1 - line.size());
    }
    // An over-long line gives empty text, which fails toInt and becomes lsNone.
    return line.size() > kMaxLine ? QByteArray() : line.left(line.indexOf('\n'));
}
}  // namespace

QString LoginStateServerName(qint64 window) {
    // The runtime folder is the user's own (mode 0700); Qt makes it so or
    // refuses it.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime location, the temporary directory is used.
    if (dir.isEmpty()) dir = QDir::tempPath();
    // e.g. window 66318 gives "<dir>/searchtool-66318".
    return QDir(dir).filePath(QStringLiteral("searchtool-%1").arg(window));
}

bool PeerIsSameUser(qintptr fd) {
#if defined(Q_OS_LINUX)
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(int(fd), &uid, &gid) == 0 && uid == geteuid();
#else
    Q_UNUSED(fd);
    return true;  // the pipe's access list admits this user only
#endif
}

int QueryLoginState(const QString& serverName, int timeoutMs) {
    // One deadline spans connecting, writing and reading, so the total wait stays within
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket s;
    s.connectToServer(serverName);
    if (!s.waitForConnected(int(deadline.remainingTime()))) return lsNone;
    // Checked before sending, so no request reaches another user's server.
    if (!PeerIsSameUser(s.socketDescriptor())) return lsNone;
    s.write(kRequest);
    if (!s.waitForBytesWritten(int(deadline.remainingTime()))) return lsNone;
    bool ok = false;
    const int reply = readLine(s, deadline).trimmed().toInt(&ok);
    if (!ok) return lsNone;
    switch (reply) {
        case lsAnonymous:
        case lsExpert:
        case lsPictureEditor:
            return reply;
        default:
            return lsNone;
    }
}

LoginStateServer::LoginStateServer(std::function<int()> answer, QObject* parent)
    : QObject(parent), answer_(std::move(answer)) {
    // The socket file is accessible to this user only.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Drains every pending connection, not just one per signal.
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) serve(s);
    });
}

bool LoginStateServer::listen(qint64 window) {
    return listenAt(LoginStateServerName(window));
}

bool LoginStateServer::listenAt(const QString& serverName) {
    if (server_.isListening()) server_.close();
    if (server_.listen(serverName)) return true;
    // A socket left by a process of this number that is gone.
    if (QLocalSocket probe; probe.connectToServer(serverName), probe.waitForConnected(200))
        return false;  // someone is there: not ours to take
    // Removed only after the probe found no listener within 200 ms.
    QLocalServer::removeServer(serverName);
    return server_.listen(serverName);
}

void LoginStateServer::serve(QLocalSocket* s) {
    // Frees the socket once it closes, after a reply or an abort alike.
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!PeerIsSameUser(s->socketDescriptor())) {
        s->abort();
        s->deleteLater();
        return;
    }
    connect(s, &QLocalSocket::readyRead, this, [this, s] {
        // Waits for a whole line; more than kMaxLine bytes without a newline ends the connection.
        if (!s->canReadLine()) {
            if (s->bytesAvailable() > kMaxLine) s->abort();
            return;
        }
        // Reads at most kMaxLine bytes, newline included; anything but the exact request aborts.
        if (s->readLine(kMaxLine + 1) != kRequest) {
            s->abort();
            return;
        }
        // With no answer function the reply is 0.
        const int reply = answer_ ? answer_() : lsNone;
        // e.g. "33\n".
        s->write(QByteArray::number(reply) + '\n');
        s->disconnectFromServer();
        // Emitted once the reply is written and the disconnect started.
        emit answered(reply);
    });
}

}  // namespace st::app
