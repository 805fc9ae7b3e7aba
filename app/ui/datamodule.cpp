/*
 * Holds the process's single data module: the database connection, the picture-origin table, the
 * localized program texts and the login state. The constructor registers the instance as the
 * global one and loads the texts; the destructor unregisters it only if it is still the registered
 * one. OpenBases opens the database once: it reads DB_Name, resolves the path, refuses Access
 * files, opens the connection and detects its optional schema, binds the picture-origin table,
 * applies the charset override and the remembered login, then runs the registered openers. Any
 * failure to open shows a message, clears showMainForm and requests termination.
 */
#include "app/ui/datamodule.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/inifile.h"
#include "app/core/localtexts.h"
#include "app/core/resourceset.h"
#include "app/core/settings.h"
#include "app/ui/messages.h"
#include "db/connstring.h"
#include "text/richcharset.h"

namespace st::app {

namespace {
TdmMain* g_instance = nullptr;
}

TdmMain::TdmMain(QObject* parent)
    : QObject(parent),
      tblPicOrg(nullptr, st::db::tables::PictureOrigins, QStringLiteral("PrimaryKey")) {
    setObjectName(QStringLiteral("dmMain"));
    g_instance = this;
    DataModuleCreate();
}

TdmMain::~TdmMain() {
    tblPicOrg.close();
    if (g_instance == this) g_instance = nullptr;
}

TdmMain* TdmMain::instance() {
    return g_instance;
}

void TdmMain::DataModuleCreate() {
    isBaseOpen = false;
    icoLoaded = false;
    hasPicori = true;
    const auto words =
        ResourceSet::current().find(QStringLiteral("Strings"), QStringLiteral("Local_Words"));
    // A missing resource yields an empty word table rather than an error.
    name_list = WordTable::parse(words.value_or(QByteArray()));
    SetLocalTexts();
}

int TdmMain::languageNumber() const {
    return LanguageNumber(LangPack);
}

void TdmMain::SetLocalTexts() {
    const auto layout = LoadLayout(QStringLiteral("TdmMain"));
    prgName = LayoutValue(layout, QStringLiteral("prgName"), QStringLiteral("caption"));
    prgLabl = LayoutValue(layout, QStringLiteral("prgLabl"), QStringLiteral("caption"));
    prgAbbr = LayoutValue(layout, QStringLiteral("prgAbbr"), QStringLiteral("caption"));
    LangPack = LayoutValue(layout, QStringLiteral("LangPack"), QStringLiteral("caption"));
    // The language number comes from LangPack, so LangPack must be read before the texts are
    // composed.
    const int lang = languageNumber();
    text_err_no_database = ComposeText(TextId::errNoDatabase, lang, name_list);
    text_db_name_missing = ComposeText(TextId::dbNameMissing, lang, name_list);
}

st::db::OptionalSchema TdmMain::OptionalSchemaOf(const st::db::Database& db) {
    // The process's own connection reuses the schema detected at opening; any other database is
    // detected on each call.
    if (g_instance && g_instance->connection() == &db) return g_instance->optional();
    return st::db::DetectOptionalSchema(db);
}

void TdmMain::StartAnonymous() {
    login_name = QStringLiteral("Anonymous");
    login_id = -2;
    is_Anonymous = true;
}

QString TdmMain::RememberedLogin(st::db::Database& db, const QString& login) {
    // An empty login returns at once without querying; a match returns the argument's own
    // spelling, not the stored one.
    if (login.isEmpty()) return QString();
    st::db::Query experts(&db, QStringLiteral("Select * from expert"));
    for (experts.open(); !experts.eof(); experts.next())
        if (experts.field(QStringLiteral("expert_login"))
                .toString()
                .compare(login, Qt::CaseInsensitive) == 0)
            return login;
    return QString();
}

void TdmMain::addBaseOpener(std::function<void()> opener) {
    openers_.push_back(std::move(opener));
}

QString TdmMain::AccessDatabaseMessage(const QString& path) {
    return QStringLiteral(
               "%1: this is an Access database; convert it with searchtool-import:\n\n"
               "    searchtool-import \"%1\" \"%2\"\n\n"
               "then set DB_Name in SearchTool.ini to the new file.")
        .arg(path, QFileInfo(path).completeBaseName() + QStringLiteral(".db"));
}

void TdmMain::OpenBases() {
    if (isBaseOpen) return;
    // The flag is set before anything can fail, so a failed opening is never retried by a later
    // call.
    isBaseOpen = true;
    BusyCursor busy;
    // The table is detached before the connection is released so it never refers to a destroyed
    // database.
    tblPicOrg.setDatabase(nullptr);
    db_.reset();

    const IniFile ini = IniFile::current();
    const QString dbName = ini.readString(ini::Names, ini::DB_Name);
    if (dbName.isEmpty()) {
        // The busy cursor is restored before each message so the message box shows the normal
        // cursor.
        busy.restore();
        ShowMessage(text_db_name_missing + IniFile::currentPath());
        Flags().showMainForm = false;
        RequestTermination();
        return;
    }
    try {
        // A relative DB_Name is resolved against the current folder.
        const QString path = st::db::ResolveDbPath(dbName, QDir::currentPath());
        if (st::db::LooksLikeAccessFile(path)) {
            busy.restore();
            ShowMessage(AccessDatabaseMessage(path));
            Flags().showMainForm = false;
            RequestTermination();
            return;
        }
        db_ = st::db::Database::open(path);
        optional_ = st::db::DetectOptionalSchema(*db_);
    } catch (const st::db::DbError& e) {
        db_.reset();
        busy.restore();
        // The file and the cause on a second line: a missing file, a file
        // that is no database and a database of another kind read alike.
        ShowMessage(text_err_no_database + u'\n' + e.text());
        Flags().showMainForm = false;
        RequestTermination();
        return;
    }
    tblPicOrg.setDatabase(db_.get());
    hasPicori = optional_.pictureOrigins;

    // -1 is passed when the ini file has no Charset entry.
    st::text::SetCharsetOverride(ini.readInteger(ini::Names, ini::Charset, -1));

    try {
        // A failure here only clears the login and reports it; the database stays open and
        // start-up continues.
        login_name = RememberedLogin(*db_, ini.readString(ini::Names, ini::login_name));
    } catch (const st::db::DbError& e) {
        login_name.clear();
        ShowMessage(e.text());
    }
    busy.restore();
    // The openers run only after a successful opening, with the normal cursor back.
    for (const auto& open : openers_) open();
}

}  // namespace st::app
