/*
 * Tests IniFile reading and writing of the settings file, together with the helpers that read
 * excluded lists, the language code and composition rules from it. Each test writes its own file
 * into a temporary folder, and init removes that file first so nothing carries over between tests.
 * Reads are checked for case-insensitive sections and keys, trimmed values, comment lines, integer
 * forms and several text encodings. Writes are checked for creating sections, keeping other lines
 * byte for byte, failing without damage and keeping every key when writers run at once. A named
 * pipe shows that a whole section is read in a single pass.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <thread>

#include "app/core/inifile.h"
#include "app/core/settings.h"
#include "text/codepage.h"

using namespace st::app;

class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath("SearchTool.ini"); }
    // Truncates on each call, so every test's file holds only the bytes given here.
    void write(const QByteArray& bytes) {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

  private slots:
    void init() { QFile::remove(path()); }

    void readsWithoutRegardToCase() {
        // The value " lists.db " reads back trimmed as "lists.db". The ";" line is a comment, so
        // the key "comment" is absent and its default is returned. A key of the same name under
        // [Other] is kept separate.
        write("[names]\r\nDB_NAME = lists.db \r\n; comment=1\r\n[Other]\r\nDB_Name=x\r\n");
        IniFile f(path());
        QCOMPARE(f.readString("Names", "db_name"), QString("lists.db"));
        QCOMPARE(f.readString("NAMES", "missing", "def"), QString("def"));
        QCOMPARE(f.readString("Other", "DB_Name"), QString("x"));
        QCOMPARE(f.readString("Names", "comment", "none"), QString("none"));
    }

    void integers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "204" << 204;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("hex 0x") << "0x1F" << 31;
        QTest::newRow("hex $") << "$ff" << 255;
        // All 32 bits set reads back as the signed int -1. The rows "12abc", "" and "99999999999"
        // are not valid ints, so each falls back to the default 7.
        QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
        QTest::newRow("not a number") << "12abc" << 7;
        QTest::newRow("empty") << "" << 7;
        QTest::newRow("overflow") << "99999999999" << 7;
    }
    void integers() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The key is written as "k" and read as "K", so this also checks that keys ignore case.
        write(("[S]\nk=" + value + "\n").toUtf8());
        QCOMPARE(IniFile(path()).readInteger("S", "K", 7), expected);
    }

    void missingFileReadsEmpty() {
        IniFile f(dir.filePath("nothing.ini"));
        // A missing file reads like an empty one: defaults come back and no error is raised.
        QCOMPARE(f.readString("Names", "DB_Name"), QString());
        QCOMPARE(f.readInteger("Names", "Charset", -1), -1);
        QVERIFY(ReadExcludedLists(f).isEmpty());
    }

    // IniFile::current() is resolved against the working directory at each call. The same call
    // finds the key in the first folder and nothing after the directory changes.
    void currentDirectoryAtEachAccess() {
        QTemporaryDir other;
        write("[Names]\nDB_Name=first.db\n");
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QCOMPARE(IniFile::current().readString("Names", "DB_Name"), QString("first.db"));
        QDir::setCurrent(other.path());
        QCOMPARE(IniFile::current().readString("Names", "DB_Name"), QString());
        // Restores the working directory so that later tests resolve their files where they
        // expect.
        QDir::setCurrent(old);
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        // All three encodings must decode to the same Cyrillic value. One is plain UTF-8, one has
        // a byte-order mark, and one is a single-byte code page.
        QTest::newRow("utf-8") << QByteArray("[Names]\nUser=Олена\n");
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[Names]\nUser=Олена\n");
        QTest::newRow("windows-1251")
            << QByteArray("[Names]\nUser=") + st::text::encodeCp1251(u"Олена"_qs) + "\n";
    }
    void encodings() {
        QFETCH(QByteArray, bytes);
        write(bytes);
        QCOMPARE(IniFile(path()).readString("Names", "user"), u"Олена"_qs);
    }

    // A later write spelled "Login_Name" replaces the value instead of adding a second key. The
    // file keeps one [Names] section and the first spelling of the key.
    void writeCreatesFileSectionAndKey() {
        IniFile f(path());
        QVERIFY(f.writeString("Names", "login_name", u"Олена"_qs));
        QCOMPARE(f.readString("names", "LOGIN_NAME"), u"Олена"_qs);
        QVERIFY(f.writeInteger("Names", "PassID", 12));
        QVERIFY(f.writeString("Names", "Login_Name", "ivan"));
        QCOMPARE(f.readString("Names", "login_name"), QString("ivan"));
        QCOMPARE(f.readInteger("Names", "PassID", -2), 12);
        QFile raw(path());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QCOMPARE(text.count("[Names]"), 1);
        QCOMPARE(text.count("login_name="), 1);  // the spelling in the file is kept
    }

    void writeKeepsOtherLines() {
        write("; my settings\r\n[Names]\r\nDB_Name=a.db\r\n\r\n[Excluded]\r\nList_1=5\r\n");
        IniFile f(path());
        QVERIFY(f.writeString("Names", "User", "x"));
        QFile raw(path());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // CRLF endings, the comment and the blank line are kept. The new key is added at the end
        // of [Names], before the blank line that comes ahead of [Excluded].
        QCOMPARE(raw.readAll(), QByteArray("; my settings\r\n[Names]\r\nDB_Name=a.db\r\nUser=x\r\n"
                                           "\r\n[Excluded]\r\nList_1=5\r\n"));
    }

    void writeFailsOnReadOnlyFolderWithoutDamage() {
        // Root ignores folder permissions, so the failure cannot be produced for root.
        if (geteuid() == 0) QSKIP("root writes into read-only folders");
        write("[Names]\nDB_Name=a.db\n");
        // With the folder made read-only, the write must report failure and the old value must
        // still read back. Write permission is restored before the checks, because a failed
        // QVERIFY returns at once and the temporary folder must still be removable.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool ok = IniFile(path()).writeString("Names", "User", "x");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!ok);
        QCOMPARE(IniFile(path()).readString("Names", "DB_Name"), QString("a.db"));
    }

    // A failure not even root can write past: the settings folder is a file.
    void writeFailsUnderARegularFileWithoutDamage() {
        // A regular file used as the folder makes the path impossible to create, even for root.
        const QString blocker = dir.filePath("blocker");
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Names]\nDB_Name=a.db\n");
        }
        const QStringList before =
            QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        IniFile f(blocker + "/SearchTool.ini");
        QVERIFY(!f.writeString("Names", "User", "x"));
        QVERIFY(!f.writeInteger("Names", "PassID", 3));
        QCOMPARE(f.readString("Names", "User", "none"), QString("none"));
        QCOMPARE(IniFile(blocker).readString("Names", "DB_Name"), QString("a.db"));
        // The folder listing must not change, so a failed write leaves no stray files behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    }

    // Forty writers on the thread pool each add one key through their own IniFile. All forty keys
    // must be present afterwards, and so must the key written before them, so no write may drop
    // keys written by others.
    void concurrentWritersKeepEachOthersKeys() {
        IniFile f(path());
        QVERIFY(f.writeString("Names", "DB_Name", "a.db"));
        QList<int> keys;
        for (int i = 0; i < 40; ++i) keys << i;
        QtConcurrent::blockingMap(keys, [this](int i) {
            IniFile(path()).writeInteger("Many", QStringLiteral("k%1").arg(i), i);
        });
        for (int i = 0; i < 40; ++i)
            QCOMPARE(f.readInteger("Many", QStringLiteral("k%1").arg(i), -1), i);
        QCOMPARE(f.readString("Names", "DB_Name"), QString("a.db"));
    }

    void languageCut_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        QTest::newRow("eng") << "eng"
                             << "eng";
        QTest::newRow("ENGLISH") << "ENGLISH"
                                 << "ENG";
        QTest::newRow("empty") << ""
                               << "";
    }
    void languageCut() {
        QFETCH(QString, value);
        QFETCH(QString, code);
        write(("[Names]\nLanguage=" + value + "\n").toUtf8());
        QCOMPARE(ReadLanguageCode(IniFile(path())), code);
    }

    // The List_N keys are read from 1 upward. Reading stops at the first key that is missing, zero
    // or negative, and the lists found before it are kept. Key names ignore case, and values
    // accept hex forms: "$10" gives 16 and "0x3" gives 3.
    void excludedStopsAtFirstMissingOrNonPositive_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QList<int>>("lists");
        QTest::newRow("zero stops")
            << QByteArray("List_1=12\nList_2=0\nList_3=15\n") << QList<int>{12};
        QTest::newRow("gap stops") << QByteArray("List_1=12\nList_3=15\n") << QList<int>{12};
        QTest::newRow("negative stops") << QByteArray("List_1=-3\nList_2=4\n") << QList<int>{};
        QTest::newRow("all") << QByteArray("list_1=1\nLIST_2=$10\nList_3=0x3\n")
                             << QList<int>{1, 16, 3};
    }
    void excludedStopsAtFirstMissingOrNonPositive() {
        QFETCH(QByteArray, section);
        QFETCH(QList<int>, lists);
        write("[Excluded]\n" + section);
        QCOMPARE(ReadExcludedLists(IniFile(path())), lists);
    }

    // A whole section is read in one pass over the file: through a pipe
    // that gives its text once, every key is still found.
    void manyKeysAreReadInOnePass() {
        QTemporaryDir d;
        const QString fifo = d.filePath("SearchTool.ini");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QByteArray text = "[Excluded]\n";
        QList<int> lists;
        for (int n = 1; n <= 4000; ++n) {
            text += QByteArray("List_") + QByteArray::number(n) + '=' + QByteArray::number(n + 7) +
                    '\n';
            lists << n + 7;
        }
        // The writer opens the pipe again after each close, and every opening after the first
        // closes without writing. A second read of the file would therefore find it empty, so all
        // 4000 keys can only be found if the section is read in one pass.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            // Each opening of the pipe by a reader gets the text the first time only.
            for (bool first = true; !done; first = false) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
                // If the pipe cannot be opened for writing, the thread stops instead of looping.
                if (fd < 0) return;
                if (first && ::write(fd, text.constData(), size_t(text.size())) != text.size())
                    qWarning("short write");
                ::close(fd);
            }
        });
        const QList<int> read = ReadExcludedLists(IniFile(fifo));
        done = true;
        // After the read, the writer may be blocked opening the pipe for writing, which waits for
        // a reader. This non-blocking read-side open releases it. The writer then closes without
        // writing, sees done set, and join returns.
        const int release = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        ::close(release);
        QCOMPARE(read, lists);
    }

    // top_max defaults to 20, which gives 21 rules numbered 0 to 20. A rule takes each step from
    // its own key, or otherwise from the rule before it. Traced: rule 0 is {1,-1,-1}, rule 1 keeps
    // down 1 and takes text 5, and rule 2 takes down 3. Rules 3 to 20 copy rule 2.
    void ruleChainDefaults() {
        write("[ParamSet01]\ndown_step_0=1\ndown_step_2=3\ntext_step_1=5\n");
        const CompositionRules r = ReadCompositionRules(IniFile(path()), "ParamSet01");
        QCOMPARE(r.top_max, 20);
        QCOMPARE(r.al_rulls.size(), 21);
        QCOMPARE(r.al_rulls[0], (DepthRule{1, -1, -1}));
        QCOMPARE(r.al_rulls[1], (DepthRule{1, 5, -1}));
        QCOMPARE(r.al_rulls[2], (DepthRule{3, 5, -1}));
        QCOMPARE(r.al_rulls[20], (DepthRule{3, 5, -1}));
    }

    void ruleChainTopMax_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("rules");
        // Traced through the rows: top_max=25 is capped to 21 rules, -1 gives none, and 2 gives 3
        // rules. A missing section uses the default of 20, giving 21 rules.
        QTest::newRow("capped") << QByteArray("top_max=25\n") << 21;
        QTest::newRow("below zero") << QByteArray("top_max=-1\n") << 0;
        QTest::newRow("three") << QByteArray("top_max=2\n") << 3;
        QTest::newRow("missing section") << QByteArray() << 21;
    }
    void ruleChainTopMax() {
        QFETCH(QByteArray, section);
        QFETCH(int, rules);
        // The missing-section row writes an empty file, so [ParamSet02] does not exist at all.
        write(section.isEmpty() ? QByteArray() : "[ParamSet02]\n" + section);
        const CompositionRules r = ReadCompositionRules(IniFile(path()), "ParamSet02");
        QCOMPARE(r.al_rulls.size(), rules);
        // With no step keys in the file, the first rule holds the defaults {0,-1,-1}.
        if (rules) QCOMPARE(r.al_rulls[0], (DepthRule{0, -1, -1}));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
