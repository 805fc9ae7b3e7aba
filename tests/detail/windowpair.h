#pragma once
// The main window and a detail window that follows its tree, on a fixture
// database in a temporary folder: the pair the detail window's tests use.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "detail/detail.h"
#include "detail/detailtext.h"
#include "text/arshower.h"
#include "tools/builder.h"
#include "tree/treev.h"

struct WindowPair {
    QTemporaryDir dir;
    QString oldCwd;
    QStringList messages;  // what message boxes would have said
    std::unique_ptr<st::app::TdmMain> dm;
    std::unique_ptr<st::app::TfrmSearchResults> main;
    std::unique_ptr<st::detail::TfrmDetail> w;

    // Builds the database from the fixture (its picture files are read from
    // dir), writes the settings ([Names] DB_Name and `names`), opens the
    // expert edition's windows and shows every entry in the tree.
    void open(const QByteArray& fixture, const QByteArray& names = {}) {
        st::tools::BuildDatabaseFromText(fixture, dir.filePath("f.db"), QDir(dir.path()));
        QFile ini(dir.filePath("SearchTool.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Names]\nDB_Name=f.db\n" + names);
        ini.close();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        st::app::SetMessageHook([this](const QString& m) { messages << m; });
        dm = std::make_unique<st::app::TdmMain>();
        main = std::make_unique<st::app::TfrmSearchResults>(st::app::kExpertEdition);
        w = std::make_unique<st::detail::TfrmDetail>(st::app::kExpertEdition);
        w->setMainTree(main->trView, &main->HiliShabs);
        dm->addBaseOpener([this] { main->OpenBases(); });
        dm->addBaseOpener([this] { w->OpenBases(); });
        dm->OpenBases();
        main->resize(900, 600);
        main->show();
        main->Edit1->setText("   ");
        main->btSearchClick();
        w->resize(800, 560);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    ~WindowPair() {
        w.reset();
        main.reset();
        dm.reset();
        st::app::SetMessageHook({});
        if (!oldCwd.isEmpty()) QDir::setCurrent(oldCwd);
    }
    st::db::Database& db() { return *dm->connection(); }
    // Selects the entry in the main window's tree; both windows follow.
    void select(int id) {
        main->trView->selectNode(main->trView->GetNodeByID(id));
        QTRY_VERIFY(!main->ashPrevi->isComposing());
        QTRY_VERIFY(!w->tsText->ashText->isComposing());
    }
};
