#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/core/inifile.h"

namespace st::app {

// The access code of -u that grants the picture-editing right. Empty unless
// the build sets it (CMake option ST_PICTURE_ACCESS_CODE): anyone who can
// start the program could otherwise take the right.
#ifdef ST_PICTURE_ACCESS_CODE
inline const QString kPictureAccessCode = QStringLiteral(ST_PICTURE_ACCESS_CODE);
#else
inline const QString kPictureAccessCode;
#endif

// A login state taken over from the command line (-w or -u).
struct LoginHandOver {
    bool isAnonymous = false;
    bool pictureEditing = false;
    QString name;
    int id = -2;
    bool operator==(const LoginHandOver&) const = default;
};

// What the command line asks of the starting instance.
struct CommandLine {
    QString searchText;
    bool listModeGiven = false;  // some -l: the list mode follows the selected tab
    bool firstTab = false;       // some -l1: the first results tab is selected
    std::optional<bool> expanded;
    std::optional<LoginHandOver> login;  // the last -w answered or -u
    bool loginNeeded = true;             // no -w was answered (and the edition asks)
    int crossReference = 0;
};

// Sends the login-state query to a window; lsNone when there is no answer.
using LoginStateAsker = std::function<int(qint64 window)>;

// Parses the arguments in order. -w asks `ask` at once and, when answered,
// reads the handed-over user from `ini`. An empty access code never matches.
CommandLine ParseParamStr(const QStringList& args, bool askLogin, const LoginStateAsker& ask,
                          const IniFile& ini, const QString& accessCode = kPictureAccessCode);

// The options that open the search in a new window, each preceded by a
// blank: " -l2 -q1 -w66318 -ey -tlaser%". The text goes as typed.
QString SearchInNewWindowOptions(int listMode, bool filteredPageShown, qint64 window, bool expanded,
                                 const QString& text);

// The options as the platform hands them to the new process: split at
// blanks, double quotes grouping words and removed.
QStringList SplitOptions(const QString& options);

}  // namespace st::app
