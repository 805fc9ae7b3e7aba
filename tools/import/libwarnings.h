#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

namespace st::import {

// libmdb writes its complaints about a damaged file to standard error, one
// line per occurrence: caught in a loop it writes the same line millions of
// times. While an object of this class lives, file descriptor 2 goes into a
// pipe whose lines are counted, so the run ends with one line per kind of
// warning and its count. The program's own messages go to a copy of fd 2
// made before.
class LibraryWarnings {
  public:
    LibraryWarnings();
    ~LibraryWarnings();
    LibraryWarnings(const LibraryWarnings&) = delete;
    LibraryWarnings& operator=(const LibraryWarnings&) = delete;

    // Lines caught so far (from any thread).
    quint64 lines() const { return lines_.load(std::memory_order_relaxed); }
    // One line per kind of warning, in the order they first came: the first
    // of them, with how often it came ("... (4512113 times)"). Lines that
    // differ only in their numbers are one kind. Safe from any thread.
    QStringList report() const;
    // Gives standard error back and reads what is left in the pipe.
    void stop();

  private:
    void readPipe();
    void take(const QByteArray& line);

    struct Kind {
        QByteArray first;
        quint64 count = 0;
        bool varied = false;  // not all the same text
        int order = 0;
    };
    int realFd_;
    int readFd_ = -1;
    std::thread reader_;
    std::atomic<quint64> lines_{0};
    mutable std::mutex mutex_;
    QMap<QByteArray, Kind> kinds_;  // by the line with its numbers left out
    quint64 otherKinds_ = 0;        // lines of kinds beyond the first few
};

}  // namespace st::import
