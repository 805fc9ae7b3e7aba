// The quick search on a generated list of 100 000 entries: end to end
// (query, tree fill, expansion, first paint, first entry composed), against
// the same SQL on SQLite's own LIKE and a plain in-memory substring scan.
// usage: QT_QPA_PLATFORM=offscreen bench_search [database]
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>
#include <cstring>

#include "bench/benchutil.h"
#include "db/database.h"
#include "db/query.h"
#include "db/unicode.h"
#include "search/quicksearch.h"
#include "text/arshower.h"
#include "tools/generator.h"
#include "tree/treev.h"

using st::bench::ms;
using st::db::Database;

namespace {}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString path = st::bench::LargeDatabase(argc, argv, out);
    auto db = Database::open(path);
    // Timed separately because the cache is built once per change of the file, not per search.
    const double load = ms([&] { st::db::RefreshSearchColumnCache(db->handle()); });
    out << "search-column cache loaded in " << load << " ms (once per change of the file)\n";

    // The four columns in memory, as the physical limit of a scan.
    std::vector<std::string> columns;
    size_t bytes = 0;
    {
        // Values are stored flat, four per entry in select order, so entry k occupies indices 4k
        // to 4k+3.
        st::db::Query q(
            db.get(), "select List_Title, Plain_Title, Plain_Text, Plain_After from List_Entries");
        for (q.open(); !q.eof(); q.next())
            for (int c = 0; c < 4; ++c) {
                columns.push_back(q.field(c).toString().toStdString());
                bytes += columns.back().size();
            }
    }
    // The entry count printed here is fixed text, not counted from the rows.
    out << "entries: 100000, four columns: " << bytes / 1e6 << " MB\n";

    st::tree::TfamTreeV tree;
    tree.SetDatabase(db.get());
    tree.FillHeads();
    tree.showExpanded = true;
    st::text::TfamArShower shower;
    QStringList patterns;
    // The shower gets a pointer to patterns. FillHiStarWords fills that list later, so the
    // highlighting it composes uses the current word.
    shower.RegisterMe(&tree, false);
    shower.setPatterns(&patterns);
    tree.resize(500, 700);
    shower.resize(600, 700);
    tree.show();
    shower.show();
    app.processEvents();

    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

    for (const QString& word : {u"берилієв"_qs, u"FPGA"_qs, u"насоси"_qs, u"спеціально"_qs}) {
        const st::search::QuickSearchForms f = st::search::MakeQuickSearchForms(word);
        // The literal for the memory scan is sti with its first and last characters removed.
        const QByteArray literal = f.sti.mid(1, f.sti.size() - 2).toUtf8();
        int scanHits = 0;
        const double scan = ms([&] {
            for (size_t i = 0; i < columns.size(); i += 4) {
                bool any = false;
                // The scan stops at the first column that holds the literal, so scanHits counts
                // entries, not matching columns.
                for (int c = 0; c < 4 && !any; ++c)
                    any = memmem(columns[i + c].data(), columns[i + c].size(), literal.constData(),
                                 size_t(literal.size())) != nullptr;
                scanHits += any;
            }
        });
        // The same SQL on SQLite's own LIKE (ASCII case only), as the shell runs it.
        QString sql = tree.ChangeSQL(st::search::kQuickSearchSQL);
        for (const char* p : {":sti1", ":sti2", ":sti3", ":sti4"})
            sql.replace(p, u'\'' + f.sti + u'\'');
        for (const char* p : {":oti1", ":oti2", ":oti3", ":oti4"})
            sql.replace(p, u'\'' + f.oti + u'\'');
        int shellHits = 0;
        const double shell = ms([&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) ++shellHits;
            sqlite3_finalize(st);
        });
        // Ours, the query alone and then the whole quick search.
        st::db::Query q(db.get(), st::search::kQuickSearchSQL);
        // The search cache is loaded above, so this query uses it rather than reading the columns
        // from disk.
        q.setUseSearchCache(true);
        st::search::BindQuickSearch(q, f);
        tree.ChangeSQL(q);
        int ourHits = 0;
        const double query = ms([&] {
            for (q.open(); !q.eof(); q.next()) ++ourHits;
            // Closing after counting lets the timed fill below open the query again from the
            // start.
            q.close();
        });
        double fill = 0, shown = 0;
        // The whole figure covers setting the patterns, notifying the tree, the fill, and the
        // first composed entry. Fill and shown are nested parts of it.
        const double whole = ms([&] {
            st::search::FillHiStarWords(patterns, word, true);
            tree.NotifyAll(-1, false);
            fill = ms([&] {
                q.open();
                // The fill runs on the same bound query that was counted above.
                tree.FillTree1(q, st::tree::laxAuto);
                q.close();
            });
            shown = ms([&] {
                tree.MarkFirst();
                // Composition can run past the first paint, so events are pumped until the shower
                // stops composing.
                app.processEvents();  // first paint, and the composition it posted
                while (shower.isComposing()) app.processEvents();
            });
        });
        // All three hit counts are printed side by side. They need not agree, since SQLite's LIKE
        // folds only ASCII case.
        out << word << ": " << ourHits << " hits (shell " << shellHits << ", scan " << scanHits
            << ")\n  scan " << scan << " ms | sqlite LIKE " << shell << " ms | ours: query "
            << query << " ms (" << query / scan << "x scan), end to end " << whole << " ms (tree "
            << fill << ", first entry " << shown << ")\n";
    }
    sqlite3_close(raw);
    return 0;
}
