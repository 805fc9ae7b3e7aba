// searchtool-import: copies an Access database into a new SQLite file that
// the program opens as it is.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "tools/import/importer.h"
#include "tools/import/libwarnings.h"

namespace {

using st::import::ImportError;

// The exit status of a damaged input written with --salvage.
constexpr int kSalvaged = 3;

// What a signal handler may touch: the temporary file's name, and a copy of
// standard error made before libmdb's warnings were diverted.
char g_tempPath[4096] = {0};
// Starts as standard error and is replaced in main by a close-on-exec duplicate numbered 3 or
// above; say() writes here, so messages from the handlers and the watchdog still reach the
// terminal while libmdb's warnings are diverted.
int g_errFd = STDERR_FILENO;

// Uses only write(2) and strlen, both allowed in a signal handler; a short or failed write is
// ignored, since a handler has no way to report it.
void say(const char* s) {
    ssize_t r = ::write(g_errFd, s, strlen(s));
    (void)r;
}

// Removes the temporary output when a name is recorded and leaves through _exit, which runs no
// destructors or atexit work that could meet half-changed state; a zero first byte means there is
// nothing to remove.
[[noreturn]] void removeTempAndExit(int status) {
    if (g_tempPath[0]) ::unlink(g_tempPath);
    _exit(status);
}

// At once, even in the middle of a libmdb call that may never return.
void onInterrupt(int) {
    say("searchtool-import: interrupted; no output was written\n");
    removeTempAndExit(ImportError::Cancelled);
}

// libmdb trusts the file's structure; damaged input can still make it fault.
void onFault(int sig) {
    // Names the signal through strsignal, then exits with the same input-error status a damaged
    // file gets when the importer detects the damage itself.
    say("searchtool-import: the Access reader failed on damaged input (");
    say(strsignal(sig));
    say("); no output was written\n");
    removeTempAndExit(ImportError::Input);
}

void installHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // SIGINT, SIGTERM and SIGHUP share the interrupt handler; sa_mask was emptied first, so no
    // extra signals are blocked while it runs.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = onFault;
    // SA_RESETHAND restores each fault signal's default action on entry, so a fault inside onFault
    // itself ends the process instead of calling the handler again.
    sa.sa_flags = SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &sa, nullptr);
}

// Reads the second field of /proc/self/statm, the resident size in pages, and multiplies it by the
// page size; an unreadable file or a missing field gives 0.
qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readLine().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Gives up on a reader caught in a loop by a damaged file. Reading the
// catalog and the table definitions is one libmdb call that takes
// milliseconds and a little memory on a sound file; a loop there gets far
// less time than one among the rows, and is stopped as soon as it eats
// memory or floods standard error.
class Watchdog {
  public:
    // The thread starts in the initializer and keeps a reference to warnings, so warnings must
    // outlive the Watchdog; main declares them first in one block so that they are destroyed last.
    Watchdog(std::chrono::seconds stall, const st::import::LibraryWarnings& warnings)
        : thread_([this, stall, &warnings] { watch(stall, warnings); }) {}
    // done_ is set under the mutex so the waiting predicate cannot miss it between its check and
    // its wait; the join ensures that no check runs once the import is over.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    // Example: with --stall-timeout 60, the limit while definitions are read is min(60, 3) = 3
    // seconds; with --stall-timeout 2 it stays 2.
    static constexpr std::chrono::seconds kDefinitionsStall{3};
    // 256 << 20 bytes is 256 MiB of growth over the resident size measured when watching began.
    static constexpr qint64 kDefinitionsMemory = qint64(256) << 20;
    static constexpr quint64 kFloodLines = 100000;  // warnings without a step forward

    void watch(std::chrono::seconds stall, const st::import::LibraryWarnings& warnings) {
        using st::import::AccessReader;
        using Clock = std::chrono::steady_clock;
        // Baselines: memory for the definitions check, and the heartbeat, the warning count and
        // the time of the last observed change in the heartbeat.
        const qint64 memoryAtStart = residentBytes();
        quint64 beat = AccessReader::heartbeat();
        quint64 linesAtBeat = warnings.lines();
        Clock::time_point beatTime = Clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        // Wakes every 100 ms, or at once when the destructor sets done_, which ends the loop.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
            // Any change in the reader's heartbeat counts as progress and restarts both the time
            // limit and the count of warnings.
            if (const quint64 b = AccessReader::heartbeat(); b != beat) {
                beat = b;
                beatTime = Clock::now();
                linesAtBeat = warnings.lines();
            }
            const bool definitions = AccessReader::readingDefinitions();
            const auto limit = definitions ? std::min(stall, kDefinitionsStall) : stall;
            if (Clock::now() - beatTime >= limit)
                giveUp(warnings, "reading made no progress for too long");
            // Counts only the warnings since the last progress: 100001 new lines without a
            // heartbeat change trigger it, however many lines came before.
            if (warnings.lines() - linesAtBeat > kFloodLines)
                giveUp(warnings, "libmdb repeats its warnings without making progress");
            // Memory growth is judged only while the definitions are read; while rows are read,
            // only time and warnings count.
            if (definitions && residentBytes() - memoryAtStart > kDefinitionsMemory)
                giveUp(warnings, "libmdb takes more and more memory reading the table definitions");
        }
    }

    // Runs on the watchdog thread while the main thread may still be inside libmdb; it prints the
    // warnings gathered so far, then ends the whole process, so the stuck call is never resumed.
    [[noreturn]] static void giveUp(const st::import::LibraryWarnings& warnings, const char* why) {
        for (const QString& w : warnings.report())
            say(("searchtool-import: " + w + u'\n').toLocal8Bit().constData());
        say("searchtool-import: ");
        say(why);
        say("; the input is probably damaged. No output was written\n");
        removeTempAndExit(ImportError::Input);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

// Flushes each line so that progress shows at once even when standard output is a pipe or a file.
void print(const QString& s) {
    fputs(s.toLocal8Bit().constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// Prints nothing for an empty list; otherwise it prints a heading with the count, such as "Lost
// (2):", then one indented line per item.
void printList(const char* title, const QStringList& items) {
    if (items.isEmpty()) return;
    print(QStringLiteral("%1 (%2):").arg(QLatin1String(title)).arg(items.size()));
    for (const QString& i : items) print(QStringLiteral("  - ") + i);
}

}  // namespace

int main(int argc, char** argv) {
    // Recomputing plain text reads RTF through Qt's text documents, which
    // want a GUI application; a command never shows a window.
    bool needGui = false;
    // argv is scanned by hand because the application's type has to be chosen before the
    // application exists, and so before the parser can run.
    for (int i = 1; i < argc; ++i) needGui |= strcmp(argv[i], "--recompute-plain") == 0;
    std::unique_ptr<QCoreApplication> appHolder;
    if (needGui) {
        // The offscreen platform lets the GUI application start without any display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        appHolder = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        appHolder = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *appHolder;
    QCoreApplication::setApplicationName(QStringLiteral("searchtool-import"));

    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral(
        "Copies an Access database (.mdb of Jet 3 or Jet 4, .accdb) into a new SQLite file\n"
        "that searchtool opens as it is: every table with all its columns and rows, the\n"
        "primary keys and the indexes. Point DB_Name in SearchTool.ini at the result.\n"
        "\n"
        "The output appears only when complete (it is written to OUTPUT.importing-XXXXXX\n"
        "beside it and renamed). A table, row or value that cannot be read stops the\n"
        "import unless --salvage is given. Exit status: 0 done, 1 bad usage or the output\n"
        "cannot be written (or exists without --force), 2 the input is missing, not an\n"
        "Access file, or damaged, 3 damaged but salvaged (OUTPUT lacks what is listed\n"
        "under \"Lost\"), 130 interrupted."));
    cl.addHelpOption();
    cl.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("the Access file to read"));
    cl.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("the SQLite file to make"));
    const QCommandLineOption force({QStringLiteral("f"), QStringLiteral("force")},
                                   QStringLiteral("Replace OUTPUT if it exists."));
    const QCommandLineOption codepage(
        {QStringLiteral("c"), QStringLiteral("codepage")},
        QStringLiteral("Code page of the text in Jet 3 (Access 97) files: any name iconv "
                       "knows (windows-1252, CP866, ISO-8859-5, ...). Without it, the one the "
                       "file's header names, or windows-1251 when it names none. Jet 4 and ACE "
                       "files are Unicode and ignore it."),
        QStringLiteral("NAME"));
    const QCommandLineOption recompute(
        QStringLiteral("recompute-plain"),
        QStringLiteral("Fill the plain search columns anew from their rich twins "
                       "(List_Entries.Plain_Title/Plain_Text/Plain_After, SYNONYM.Plain_Text, "
                       "Comments.plain_text/plain_head), adding those that are missing. "
                       "Without it they are copied as stored."));
    const QCommandLineOption keepOle(
        QStringLiteral("keep-ole"),
        QStringLiteral("Copy List_pictures.Picture and PictureOrigins.PictureOrigin_ico as "
                       "stored, OLE wrappers included (by default the picture file is taken "
                       "out of the wrapper Access puts around it)."));
    const QCommandLineOption stall(
        QStringLiteral("stall-timeout"),
        QStringLiteral("Give up when reading makes no progress for this many seconds "
                       "(reading the catalog and the table definitions gets at most 3)."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption salvage(
        QStringLiteral("salvage"),
        QStringLiteral("On a damaged file, write what can be read, list every table, row and "
                       "value that cannot, and exit with status 3 (without it the import "
                       "stops with status 2 and writes nothing)."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Print only the summary."));
    cl.addOptions({force, codepage, recompute, keepOle, salvage, stall, quiet});
    // process() itself handles --help and unknown options, printing and exiting before the checks
    // below.
    cl.process(app);

    const QStringList args = cl.positionalArguments();
    if (args.size() != 2) {
        fprintf(stderr, "searchtool-import: give INPUT and OUTPUT (see --help)\n");
        return ImportError::Usage;
    }
    bool stallOk = false;
    const int stallSeconds = cl.value(stall).toInt(&stallOk);
    // toInt rejects text such as "abc", and the bound rejects 0 and negative values, so the limit
    // is always at least one second.
    if (!stallOk || stallSeconds < 1) {
        fprintf(stderr, "searchtool-import: --stall-timeout wants a number of seconds\n");
        return ImportError::Usage;
    }

    st::import::ImportOptions o;
    o.source = args[0];
    o.target = args[1];
    o.force = cl.isSet(force);
    o.codepage = cl.value(codepage);
    o.recomputePlain = cl.isSet(recompute);
    o.unwrapPictures = !cl.isSet(keepOle);
    o.salvage = cl.isSet(salvage);
    const bool verbose = !cl.isSet(quiet);
    // Records the temporary name for the handlers without ever exposing a partial one: the first
    // byte stays 0 while the rest is copied and terminated, and it is set last. Example:
    // "/d/x.importing-AbC123" is copied from "d/" onward and terminated, then "/" is set. An empty
    // path leaves n = 0 and the first byte 0, so nothing is removed. Names are cut at 4095 bytes.
    o.tempFile = [](const QString& path) {
        const QByteArray p = QFile::encodeName(path);
        const size_t n = std::min(sizeof g_tempPath - 1, size_t(p.size()));
        g_tempPath[0] = 0;  // never a half-written name for the handler
        memcpy(g_tempPath + 1, p.constData() + 1, n > 0 ? n - 1 : 0);
        g_tempPath[n] = 0;
        // Keeps the compiler from moving the store of the first byte before the copy, as seen by a
        // signal handler on this thread.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (n) g_tempPath[0] = p[0];
    };
    // Never asks the import to stop; with --quiet it prints nothing but still returns true.
    o.progress = [verbose](const st::import::ImportProgress& p) {
        if (!verbose) return true;
        switch (p.stage) {
            case st::import::ImportProgress::TableStarted:
                print(QStringLiteral("[%1/%2] %3 ...")
                          .arg(p.tableIndex)
                          .arg(p.tableCount)
                          .arg(p.table));
                break;
            case st::import::ImportProgress::Rows:
                print(QStringLiteral("        %1 rows").arg(p.rows));
                break;
            case st::import::ImportProgress::TableDone:
                print(QStringLiteral("        %1 rows, %2 blobs").arg(p.rows).arg(p.blobs));
                break;
            case st::import::ImportProgress::Indexes:
                print(QStringLiteral("indexes ..."));
                break;
        }
        return true;
    };

    // The duplicate is made before installHandlers and before LibraryWarnings diverts standard
    // error, so it still points at the original stream; if the copy fails, the original descriptor
    // is used.
    g_errFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (g_errFd < 0) g_errFd = STDERR_FILENO;
    installHandlers();
    st::import::ImportSummary s;
    std::optional<ImportError> failure;
    QStringList libmdbSaid;
    {
        st::import::LibraryWarnings warnings;
        // Declared after warnings so that it is destroyed first: its thread stops before the
        // warnings it reads go away, and it watches only for the time of the import.
        Watchdog watchdog(std::chrono::seconds(stallSeconds), warnings);
        try {
            s = st::import::ImportAccessDatabase(o);
        } catch (const ImportError& e) {
            // Only ImportError is turned into a status here; it is kept so that the library's
            // warnings can be printed before the failure.
            failure = e;
        }
        // The report is taken after stop() and printed only after the block, once the watchdog has
        // stopped.
        warnings.stop();
        libmdbSaid = warnings.report();
    }
    for (const QString& w : libmdbSaid)
        fprintf(stderr, "searchtool-import: %s\n", w.toLocal8Bit().constData());
    if (failure) {
        fprintf(stderr, "searchtool-import: %s\n", failure->text().toLocal8Bit().constData());
        for (const QString& l : failure->losses())
            fprintf(stderr, "  - %s\n", l.toLocal8Bit().constData());
        // The hint about --salvage appears only when the failure carried losses, which is the case
        // account() raises without --salvage.
        if (!failure->losses().isEmpty())
            fprintf(stderr,
                    "searchtool-import: --salvage writes what can be read and lists every "
                    "loss\n");
        return failure->status();
    }
    // The code page part is left out when the summary has none, leaving just the format in the
    // parentheses.
    print(QStringLiteral("Imported %1 (%2%3) into %4")
              .arg(o.source, s.format,
                   s.codepage.isEmpty()
                       ? QString()
                       : QStringLiteral(", text in %1 (%2)").arg(s.codepage, s.codepageOrigin),
                   o.target));
    print(QStringLiteral("  tables: %1  rows: %2  blobs: %3  indexes: %4  primary keys: %5")
              .arg(s.tables.size())
              .arg(s.rows)
              .arg(s.blobs)
              .arg(s.indexes)
              .arg(s.primaryKeys));
    if (s.picturesUnwrapped)
        print(QStringLiteral("  pictures taken out of OLE wrappers: %1").arg(s.picturesUnwrapped));
    // Shown whenever --recompute-plain was given, even with a count of 0.
    if (o.recomputePlain)
        print(QStringLiteral("  plain values recomputed: %1").arg(s.plainRecomputed));
    printList("Added", s.added);
    printList("Renamed", s.renamed);
    printList("Skipped", s.skipped);
    printList("Remarks", s.warnings);
    printList("Lost", s.lost);
    // Any listed loss means --salvage was in effect, because without it account() would have
    // thrown; the output then exists but is incomplete, hence status 3.
    if (s.lost.isEmpty()) return 0;
    fprintf(stderr,
            "searchtool-import: the input is damaged; %s holds what could be read, without "
            "what is listed under \"Lost\"\n",
            o.target.toLocal8Bit().constData());
    return kSalvaged;
}
