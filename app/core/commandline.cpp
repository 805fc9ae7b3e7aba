/*
 * Turns the program's argument list into a CommandLine, and builds the option text for opening a
 * search in another instance. ParseParamStr walks the arguments once, in order, so a later option
 * overrides an earlier one. After -t, every further argument is taken into the search text. -w
 * asks the launching window through the asker and reads the user from the ini snapshot.
 * SearchInNewWindowOptions writes text that SplitOptions and ParseParamStr read back in the new
 * process.
 */
#include "app/core/commandline.h"

#include <QProcess>

#include "app/core/loginstate.h"
#include "app/core/settings.h"

namespace st::app {

namespace {
// A decimal number, 0 when the text is none.
qint64 decimal(QStringView text) {
    bool ok = false;
    // Empty or non-digit text fails here, e.g. "-w" alone or "-wabc", and gives 0, which -w and -r
    // treat as no value.
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : 0;
}

void appendWord(QString& text, const QString& word) {
    // The first word goes in without a leading blank; each later word gets exactly one.
    text = text.isEmpty() ? word : text + u' ' + word;
}
}  // namespace

CommandLine ParseParamStr(const QStringList& args, bool askLogin, const LoginStateAsker& ask,
                          const IniFile& ini, const QString& accessCode) {
    CommandLine cl;
    // Only a -w that is answered clears this; -u leaves it as passed in.
    cl.loginNeeded = askLogin;
    // Once set, arguments starting with "-" are text too.
    bool collecting = false;
    for (const QString& arg : args) {
        if (collecting) {
            // e.g. "-tlaser", "beam" gives "laser beam".
            cl.searchText += u' ' + arg;
            continue;
        }
        // An argument shorter than two characters has no option prefix, so it falls through to the
        // search words.
        const QStringView option = QStringView(arg).left(2);
        const QStringView value = QStringView(arg).mid(2);
        if (option == u"-l") {
            // -l drops any words gathered so far.
            cl.searchText.clear();
            cl.listModeGiven = true;
            if (value.startsWith(u'1')) cl.firstTab = true;
        } else if (option == u"-w") {
            const qint64 window = decimal(value);
            // -w0 or no asker skips the query entirely.
            if (window == 0 || !ask) continue;
            const int reply = ask(window);
            // lsNone or any unknown reply leaves login and loginNeeded untouched.
            if (reply != lsAnonymous && reply != lsExpert && reply != lsPictureEditor) continue;
            const IniFile::Snapshot s = ini.snapshot();
            // The id is -2 when PassID is missing or not a number.
            cl.login = LoginHandOver{reply == lsAnonymous, reply == lsPictureEditor,
                                     s.readString(ini::Names, ini::User),
                                     s.readInteger(ini::Names, ini::PassID, -2)};
            cl.loginNeeded = false;
        } else if (option == u"-e") {
            // Both "-e" alone and "-ey" give true; only a value starting with 'n' gives false.
            cl.expanded = !value.startsWith(u'n');
        } else if (option == u"-u") {
            // "-u" alone is anonymous. Picture editing needs the value to equal a non-empty access
            // code.
            cl.login = LoginHandOver{value.isEmpty(), !accessCode.isEmpty() && value == accessCode,
                                     value.toString(), -2};
        } else if (option == u"-r") {
            cl.crossReference = int(decimal(value));
        } else if (option == u"-t") {
            cl.searchText = value.toString();
            collecting = true;
        } else {
            appendWord(cl.searchText, arg);
        }
    }
    return cl;
}

// -t goes last because the parser takes everything after it as text. -q is not a parsed option, so
// it lands in the search words until -t replaces them.
QString SearchInNewWindowOptions(int listMode, bool filteredPageShown, qint64 window, bool expanded,
                                 const QString& text) {
    return QStringLiteral(" -l") + QString::number(listMode) +
           (filteredPageShown ? QStringLiteral(" -q1") : QStringLiteral(" -q4")) +
           QStringLiteral(" -w") + QString::number(window) +
           (expanded ? QStringLiteral(" -ey") : QStringLiteral(" -en")) + QStringLiteral(" -t") +
           text;
}

QStringList SplitOptions(const QString& options) {
    // Runs of blanks in the text collapse, since the parser rejoins the pieces with one blank
    // each.
    return QProcess::splitCommand(options);
}

}  // namespace st::app
