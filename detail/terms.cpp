/*
 * Shows the terms an entry uses. A query joins Term_In_List to List_Entries for the entry, the
 * grid lists the titles in title order, and the view below shows the rich definition of the
 * current row. FillTerms copies every row into the grid and keeps each definition in its item's
 * data, so row changes and richTitles need no database.
 */
#include "detail/terms.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui/formlayout.h"
#include "text/richfields.h"
#include "text/richview.h"
#include "tree/treev.h"

namespace st::detail {

namespace {
// The item data role that holds a term's stored definition, RTF or text, beside its title.
constexpr int kRichRole = Qt::UserRole;
}

TfamTerms::TfamTerms(QWidget* parent) : TfamViewer(parent) {
    setObjectName(QStringLiteral("tsTerms"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("sptTerms"));
    split->setChildrenCollapsible(false);
    // One stretched column, single whole-row selection and no editing: the grid serves only to
    // pick a term.
    dbgTerms = new QTableWidget(0, 1, split);
    dbgTerms->setObjectName(QStringLiteral("dbgTerms"));
    dbgTerms->setHorizontalHeaderItem(0, new QTableWidgetItem);
    dbgTerms->horizontalHeader()->setStretchLastSection(true);
    dbgTerms->verticalHeader()->hide();
    dbgTerms->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTerms->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgTerms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbredTerms = new st::text::TRichView(split);
    dbredTerms->setObjectName(QStringLiteral("dbredTerms"));
    dbredTerms->setReadOnly(true);
    QFont font(QStringLiteral("Arial Unicode MS"));
    font.setPixelSize(15);
    dbredTerms->document()->setDefaultFont(font);
    split->addWidget(dbgTerms);
    split->addWidget(dbredTerms);
    box->addWidget(split);
    QWidget* output = st::app::ButtonRow(
        this, "pnlTermOutput", {{&btnSaveTerm, "btnSaveTerm"}, {&btnPrintTerm, "btnPrintTerm"}});
    // The stretch in front pushes the save and print buttons to the right.
    static_cast<QHBoxLayout*>(output->layout())->insertStretch(0);
    box->addWidget(output);
    queFullTerms.setSQL(
        QStringList{QStringLiteral("Select List_Entries.List_Title, List_Entries.Rich_Title"),
                    QStringLiteral("FROM List_Entries INNER JOIN Term_In_List"),
                    QStringLiteral("ON List_Entries.Entry_ID = Term_In_List.Term_ID"),
                    QStringLiteral("WHERE (Term_In_List.Entry_ID)=:EcID"),
                    QStringLiteral("ORDER by List_Entries.List_Title")}
            .join(u'\n'));
    connect(dbgTerms, &QTableWidget::currentCellChanged, this, &TfamTerms::dbgTermsRowChange);
}

void TfamTerms::SetPapaValue(st::tree::TfamTreeV* cpa) {
    papa = cpa;
    queFullTerms.setDatabase(cpa ? cpa->database() : nullptr);
}

void TfamTerms::Clear() {
    queFullTerms.close();
    dbgTerms->setRowCount(0);
    dbredTerms->clear();
}

// A non-positive id, or a tree without a database, leaves the page empty after Clear.
void TfamTerms::FillTerms(int nid, bool) {
    Clear();
    if (nid <= 0 || !queFullTerms.database()) return;
    queFullTerms.setParam(QStringLiteral("EcID"), nid);
    // The rows are read at once: no statement stays open while the user looks.
    QList<std::pair<QString, QVariant>> rows;
    for (queFullTerms.open(); !queFullTerms.eof(); queFullTerms.next())
        rows.append({queFullTerms.textField(0), queFullTerms.field(1)});
    queFullTerms.close();
    // The blocker lasts to the end of the method, so setCurrentCell emits no row change; the
    // explicit call below loads the definition instead, and with no rows it just clears the view.
    const QSignalBlocker quiet(dbgTerms);
    dbgTerms->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new QTableWidgetItem(rows[i].first);
        item->setData(kRichRole, rows[i].second);
        dbgTerms->setItem(i, 0, item);
    }
    if (!rows.isEmpty()) dbgTerms->setCurrentCell(0, 0);
    dbgTermsRowChange();
}

QList<QVariant> TfamTerms::richTitles() const {
    QList<QVariant> out;
    // Each row has an item, since FillTerms sets one for every row it creates.
    for (int i = 0; i < dbgTerms->rowCount(); ++i) out << dbgTerms->item(i, 0)->data(kRichRole);
    return out;
}

void TfamTerms::dbgTermsRowChange() {
    dbredTerms->clear();
    // With no current row, currentRow is -1, which gives a null item and an empty view.
    const QTableWidgetItem* item = dbgTerms->item(dbgTerms->currentRow(), 0);
    if (item) st::text::LoadRichFromField(dbredTerms, item->data(kRichRole));
}

}  // namespace st::detail
