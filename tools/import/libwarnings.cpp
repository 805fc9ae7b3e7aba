#include "tools/import/libwarnings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace st::import {
namespace {

constexpr int kKinds = 20;             // kinds told apart; further ones are counted together
constexpr qsizetype kLineChars = 300;  // a line is cut there (libmdb dumps binary too)

// The kind of a line: digits do not count ("offset 36864 is beyond EOF").
QByteArray kindOf(const QByteArray& line) {
    QByteArray k;
    k.reserve(line.size());
    for (char c : line) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            k += c;
        else if (k.isEmpty() || k.back() != '#')
            k += '#';
    }
    return k;
}

}  // namespace

LibraryWarnings::LibraryWarnings() : realFd_(STDERR_FILENO) {
    int fds[2];
    // With fd 2 closed there is nothing to divert (and the pipe would take it).
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0 || ::pipe2(fds, O_CLOEXEC) != 0) return;
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(fds[1], STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    ::close(fds[1]);  // fd 2 is now the pipe's only writer
    realFd_ = saved;
    readFd_ = fds[0];
    reader_ = std::thread([this] { readPipe(); });
}

LibraryWarnings::~LibraryWarnings() {
    stop();
}

void LibraryWarnings::stop() {
    if (readFd_ < 0) return;
    // Giving fd 2 back closes the pipe's last writer: the reader sees its end.
    ::dup2(realFd_, STDERR_FILENO);
    reader_.join();
    ::close(readFd_);
    readFd_ = -1;
    ::close(realFd_);
    realFd_ = STDERR_FILENO;
}

void LibraryWarnings::readPipe() {
    QByteArray pending;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(readFd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, qsizetype(n));
        qsizetype start = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1)
            take(pending.mid(start, std::min(nl - start, kLineChars)));
        pending.remove(0, start);
        if (pending.size() > kLineChars) {  // a line without end: take it in pieces
            take(pending.left(kLineChars));
            pending.clear();
        }
    }
    if (!pending.isEmpty()) take(pending.left(kLineChars));
}

void LibraryWarnings::take(const QByteArray& raw) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty()) return;
    lines_.fetch_add(1, std::memory_order_relaxed);
    const QByteArray k = kindOf(line);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = kinds_.find(k);
    if (it == kinds_.end()) {
        if (kinds_.size() >= kKinds) {
            ++otherKinds_;
            return;
        }
        it = kinds_.insert(k, Kind{line, 0, false, int(kinds_.size())});
    } else if (!it->varied && it->first != line) {
        it->varied = true;
    }
    ++it->count;
}

QStringList LibraryWarnings::report() const {
    std::lock_guard<std::mutex> lock(mutex_);
    QList<const Kind*> byOrder(kinds_.size());
    for (const Kind& k : kinds_) byOrder[k.order] = &k;
    QStringList out;
    for (const Kind* k : byOrder) {
        QString line = QStringLiteral("libmdb: ") + QString::fromLocal8Bit(k->first);
        if (k->count > 1)
            line += QStringLiteral(" (%1 times%2)")
                        .arg(k->count)
                        .arg(k->varied ? QStringLiteral(", with other numbers") : QString());
        out << line;
    }
    if (otherKinds_)
        out << QStringLiteral("libmdb: %1 more warnings of other kinds").arg(otherKinds_);
    return out;
}

}  // namespace st::import
