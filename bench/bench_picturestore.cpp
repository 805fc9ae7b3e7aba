// Adding and deleting pictures on the 100 000-entry tree: the cost of the
// Picture_key marks written with each picture, against the bare insert and
// delete of the same rows in their own transactions.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "bench/benchutil.h"
#include "db/database.h"
#include "pictures/picturestore.h"

using st::db::Database;
using st::db::Statement;

int main(int argc, char** argv) {
    QTextStream out(stdout);
    const QString source = st::bench::LargeDatabase(argc, argv, out);
    QTemporaryDir dir;
    const QString path = dir.filePath("work.db");
    // The work happens on a copy in a temporary directory, so the shared large database is never
    // changed.
    if (!QFile::copy(source, path)) return 1;
    auto db = Database::open(path);

    // The deepest entries without pictures of their own: their first picture
    // marks the longest chains.
    QList<int> leaves;
    {
        // Leaves are entries with no picture key and no child rows. The highest Sort_Num values
        // come first, and at most 200 are taken.
        Statement st(db->handle(),
                     QStringLiteral("select e.Entry_ID from List_Entries e where e.Picture_key=0 "
                                    "and not exists (select 1 from List_Entries c where "
                                    "c.Parent_ID=e.Entry_ID) order by e.Sort_Num desc limit 200"));
        while (st.step()) leaves << st.intValue(0);
    }
    st::pictures::PictureRecord r;
    r.ext = QStringLiteral(".bmp");
    // Only the byte count matters for the timing, so 4096 filler bytes are used.
    r.bytes = QByteArray(4096, 'x');
    r.title = QStringLiteral("bench");

    // The baseline commits two transactions per leaf, one for the insert and one for the delete,
    // matching the work AddPicture and DeletePicture do apart from the marks.
    const double bare = st::bench::ms([&] {
        for (int id : leaves) {
            st::db::Transaction add(*db);
            Statement ins(db->handle(),
                          QStringLiteral("insert into List_pictures (Entry_ID, PictureTitle, "
                                         "PictureExt, Picture) values (?, ?, ?, ?)"));
            ins.bind(1, id);
            ins.bind(2, r.title);
            ins.bind(3, r.ext);
            ins.bind(4, r.bytes);
            ins.step();
            // The new row id lets exactly this row be deleted again.
            const qint64 pid = db->lastInsertRowId();
            add.commit();
            st::db::Transaction del(*db);
            Statement d(db->handle(),
                        QStringLiteral("delete from List_pictures where Picture_ID=?"));
            d.bind(1, pid);
            d.step();
            del.commit();
        }
    });
    int marked = 0;
    const double ours = st::bench::ms([&] {
        for (int id : leaves) {
            r.entryId = id;
            const st::pictures::StoreResult s = st::pictures::AddPicture(*db, r);
            // Counts the entries that gained a mark when this leaf received its first picture.
            marked += int(s.marks.gained.size());
            // Deleting right away returns each leaf to having no picture, so every add measures a
            // first-picture chain.
            st::pictures::DeletePicture(*db, s.pictureId);
        }
    });
    std::printf("%lld leaves, first picture added and deleted again (%d marked)\n",
                static_cast<long long>(leaves.size()), marked);
    // Both totals are divided by the leaf count to give the time of one add-and-delete pair.
    std::printf("baseline: bare insert and delete, each in its transaction: %.3f ms a pair\n",
                bare / leaves.size());
    std::printf("with the marks (AddPicture, DeletePicture): %.3f ms a pair, %.2fx\n",
                ours / leaves.size(), ours / bare);
    return 0;
}
