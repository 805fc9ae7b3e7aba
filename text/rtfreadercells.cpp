// The RTF reader's tables: what \trowd ... \cellx declare of a row, and the
// rows, cells, merged cells and borders of a QTextTable built from them.
// A table's columns are the right cell boundaries of all its rows; a cell
// that spans several of them is a merged one. Nested tables are read flat
// into their cell: a tab between their cells, a paragraph per row.
#include <QTextTable>
#include <algorithm>

#include "text/rtfreaderimpl.h"

namespace st::text::rtf::reader {

namespace {

// Splitting a column merges a cell in every row: past this much work a new
// boundary goes to the nearest column instead.
constexpr qint64 kSplitBudget = 4 << 20;
constexpr int kDefaultWidth = 1440;  // twips, for cells no \cellx declared

}  // namespace

// Control words of a row definition; false for those that are not theirs.
bool Reader::RowWord(const Word& w, int param) {
    switch (w.k) {
        case K::TrowD:
            rowDef_ = RowDef();
            cellDef_ = CellDef();
            border_ = nullptr;
            return true;
        case K::CellX:
            cellDef_.right = Clamp(param, -(1 << 20), 1 << 20);
            if (rowDef_.cells.size() < size_t(kMaxColumns)) rowDef_.cells.push_back(cellDef_);
            cellDef_ = CellDef();
            border_ = nullptr;
            return true;
        case K::ClMgf:
            cellDef_.hmerge = 1;
            return true;
        case K::ClMrg:
            cellDef_.hmerge = 2;
            return true;
        case K::ClVmgf:
            cellDef_.vmerge = 1;
            return true;
        case K::ClVmrg:
            cellDef_.vmerge = 2;
            return true;
        case K::ClVertAl:
            cellDef_.valign = quint8(w.ch);
            return true;
        case K::ClCbPat:
            cellDef_.shading = param;
            return true;
        case K::TrGaph:
            rowDef_.gap = Clamp(param, 0, 1 << 14);
            return true;
        case K::TrLeft:
            rowDef_.left = Clamp(param, -(1 << 20), 1 << 20);
            return true;
        case K::TrAlign:
            rowDef_.align = w.ch;
            return true;
        case K::CellBorder:
            border_ = &cellDef_.border[w.ch];
            *border_ = BorderDef();
            return true;
        case K::RowBorder:
            border_ = &rowDef_.border[w.ch];
            *border_ = BorderDef();
            return true;
        case K::ParaBorder:
            border_ = nullptr;  // a paragraph's border, which we do not show
            return true;
        case K::BrdrStyle:
            if (border_) border_->style = qint8(w.ch);
            return true;
        case K::BrdrW:
            if (border_) border_->width = Clamp(param, 0, 1440);
            return true;
        case K::BrdrCf:
            if (border_) border_->color = param;
            return true;
        default:
            return false;
    }
}

// Text of a paragraph in a table goes into its row's current cell; text of
// a paragraph outside ends the table.
void Reader::SyncTable() {
    if (rowOpen_ && !table_) rowOpen_ = cellOpen_ = false;
    if (top().para.itap > 0) {
        if (!rowOpen_) StartRow();
        if (!cellOpen_) EnterCell();
    } else if (table_) {
        LeaveTable();
    }
}

// A row begins: the table with it, when it is the first; the row's cells
// mapped to the table's columns, merged and formatted.
void Reader::StartRow() {
    FlushRun();
    if (table_ && table_->rows() >= kMaxTableRows)
        LeaveTable();  // a long table goes on in a new one
    std::vector<int> first, last;
    if (!table_) {
        // the paragraph before the table ends where the table begins
        if (pendingBreak_) {
            ApplyBlock(pendingPara_, pendingListText_, pendingListTextProps_);
            pendingBreak_ = false;
        }
        bounds_.clear();
        boundsGiven_ = !rowDef_.cells.empty();
        rowSpans_ = false;
        tableLeft_ = rowDef_.left;
        splitBudget_ = kSplitBudget;
        MapRow(&first, &last);
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setMargin(0);
        tf.setCellPadding(TwipsToPx(rowDef_.gap));
        if (rowDef_.left > 0) tf.setLeftMargin(TwipsToPx(rowDef_.left));
        if (rowDef_.align) tf.setAlignment(Qt::Alignment(rowDef_.align));
        tf.setProperty(kTableLeftProperty, rowDef_.left);
        tf.setProperty(kTableGapProperty, rowDef_.gap);
        table_ = cursor_.insertTable(1, int(bounds_.size()), tf);
        SetColumnWidths();
    } else {
        MapRow(&first, &last);
        table_->appendRows(1);
    }
    const int row = table_->rows() - 1;
    for (size_t i = 0; i < first.size(); ++i) {
        if (i > 0 && first[i] == first[i - 1]) continue;
        if (last[i] > first[i]) table_->mergeCells(row, first[i], 1, last[i] - first[i] + 1);
        // a cell merged into the one above: that cell reaches down into this row
        if (i < rowDef_.cells.size() && rowDef_.cells[i].vmerge == 2 && row > 0) {
            const QTextTableCell above = table_->cellAt(row - 1, first[i]);
            if (above.isValid() && above.column() == first[i]) {
                table_->mergeCells(above.row(), first[i], row - above.row() + 1,
                                   qMax(above.columnSpan(), last[i] - first[i] + 1));
                rowSpans_ |= table_->cellAt(row, first[i]).rowSpan() > 1;
            }
        }
    }
    FormatRowCells(first, last);
    rowFirst_ = std::move(first);
    rowLast_ = std::move(last);
    rowOpen_ = true;
    cellOpen_ = false;
    cell_ = 0;
}

// The row definition's cells as columns of the table: the first and last
// column of each, a cell merged into the one before it taking its columns.
// Boundaries the table has not yet got become columns of their own, unless
// a cell spans rows: Qt's column insertion breaks such tables (it writes past
// its cell list), so their boundaries go to the nearest column.
void Reader::MapRow(std::vector<int>* first, std::vector<int>* last) {
    const std::vector<CellDef>& cells = rowDef_.cells;
    if (cells.empty()) {
        // no definition: a cell per column, more as the text needs them
        if (bounds_.empty()) bounds_.push_back(tableLeft_ + kDefaultWidth);
        for (int c = 0; c < int(bounds_.size()); ++c) {
            first->push_back(c);
            last->push_back(c);
        }
        return;
    }
    std::vector<int> rights;
    int prev = rowDef_.left;
    for (const CellDef& d : cells) {
        prev = qMax(d.right, prev + 15);  // boundaries go rightwards, a pixel at least
        rights.push_back(prev);
    }
    if (bounds_.empty()) bounds_ = rights;
    const size_t had = bounds_.size();
    for (int& x : rights) {
        const auto at = std::lower_bound(bounds_.begin(), bounds_.end(), x);
        if (at != bounds_.end() && *at == x) continue;
        const int column = int(at - bounds_.begin());
        const qint64 cost = table_ ? qint64(table_->rows()) * table_->columns() + 1 : 0;
        if (int(bounds_.size()) < kMaxColumns && !rowSpans_ &&
            (at == bounds_.end() || cost <= splitBudget_)) {
            if (at == bounds_.end()) {
                table_->appendColumns(1);
                bounds_.push_back(x);
            } else {
                splitBudget_ -= cost;
                SplitColumn(column, x);
            }
        } else {
            // the nearest column's boundary
            const int right = at == bounds_.end() ? bounds_.back() : *at;
            const int left = at == bounds_.begin() ? tableLeft_ : *(at - 1);
            x = at == bounds_.end() || (at != bounds_.begin() && x - left < right - x) ? left
                                                                                       : right;
        }
    }
    if (bounds_.size() != had) SetColumnWidths();
    int next = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        int end =
            int(std::lower_bound(bounds_.begin(), bounds_.end(), rights[i]) - bounds_.begin());
        const int columns = int(bounds_.size());
        end = qMin(end, columns - 1);
        if (cells[i].hmerge == 2 && i > 0) {
            // merged into the cell before: its text joins that cell
            const int owner = first->back();
            for (size_t j = i; j-- > 0 && (*first)[j] == owner;) (*last)[j] = qMax(end, (*last)[j]);
            first->push_back(owner);
            last->push_back(qMax(end, last->back()));
        } else if (next >= columns || end < next) {
            // no column of its own is left to it: its text joins the cell before
            first->push_back(first->empty() ? columns - 1 : first->back());
            last->push_back(last->empty() ? columns - 1 : last->back());
        } else {
            first->push_back(next);
            last->push_back(end);
        }
        next = last->back() + 1;
    }
}

// Column `column` is split at `boundary`: the part right of it becomes a
// column of its own, which every cell ending there spans as well.
void Reader::SplitColumn(int column, int boundary) {
    table_->insertColumns(column + 1, 1);
    bounds_.insert(bounds_.begin() + column, boundary);
    for (int r = 0; r < table_->rows(); ++r) {
        const QTextTableCell c = table_->cellAt(r, column);
        // Qt widened the cells that reached over the split; a cell that
        // ends at it takes the new one beside it (empty: nothing joins)
        if (c.row() == r && c.column() + c.columnSpan() - 1 == column)
            table_->mergeCells(r, c.column(), c.rowSpan(), c.columnSpan() + 1);
    }
}

void Reader::SetColumnWidths() {
    if (!table_ || !boundsGiven_) return;
    QList<QTextLength> widths;
    int prev = tableLeft_;
    for (int b : bounds_) {
        widths << QTextLength(QTextLength::FixedLength, TwipsToPx(qMax(b - prev, 0)));
        prev = b;
    }
    QTextTableFormat tf = table_->format();
    tf.setColumnWidthConstraints(widths);
    table_->setFormat(tf);
}

// Each cell of the new row gets its borders (its own, else the row's: outer
// ones at the table's edges, inner ones between cells), shading, vertical
// alignment and no padding above and below.
void Reader::FormatRowCells(const std::vector<int>& first, const std::vector<int>& last) {
    const int row = table_->rows() - 1;
    const int columns = table_->columns();
    for (size_t i = 0; i < first.size() && i < rowDef_.cells.size(); ++i) {
        if (i > 0 && first[i] == first[i - 1]) continue;
        const CellDef& d = rowDef_.cells[i];
        QTextTableCell cell = table_->cellAt(row, first[i]);
        if (!cell.isValid() || cell.row() != row) continue;  // merged into the one above
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        // \trgaph pads a cell's sides only, as a word processor does
        f.setTopPadding(0);
        f.setBottomPadding(0);
        for (int side = 0; side < 4; ++side) {
            BorderDef b = d.border[side];
            if (b.style < 0) {
                const bool outer = side == 0   ? row == 0
                                   : side == 1 ? first[i] == 0
                                   : side == 3 ? last[i] >= columns - 1
                                               : true;
                b = rowDef_.border[outer ? side : side == 0 || side == 2 ? 4 : 5];
            }
            if (b.style < 0) continue;
            const bool none = b.style == QTextFrameFormat::BorderStyle_None;
            f.setProperty(kCellBorderProperty[side], none ? 0.0 : TwipsToPx(b.width));
            f.setProperty(kCellBorderStyleProperty[side], int(b.style));
            const QColor colour = Color(b.color);
            f.setProperty(kCellBorderBrushProperty[side],
                          QBrush(colour.isValid() ? colour : QColor(Qt::black)));
        }
        if (const QColor shade = Color(d.shading); shade.isValid()) f.setBackground(shade);
        if (d.valign)
            f.setVerticalAlignment(d.valign == 1 ? QTextCharFormat::AlignMiddle
                                                 : QTextCharFormat::AlignBottom);
        if (f != cell.format()) cell.setFormat(f);
    }
}

// The cursor goes to the end of the row's current cell. A cell merged into
// another adds its text to that one's, after a tab; cells beyond those
// declared add columns to the table (or, where it cannot grow, join its last
// cell).
void Reader::EnterCell() {
    if (!table_ || !rowOpen_) return;
    const int row = table_->rows() - 1;
    bool join = false;
    if (cell_ >= int(rowFirst_.size())) {
        const int next = rowLast_.empty() ? 0 : rowLast_.back() + 1;
        if (next < table_->columns()) {
            rowFirst_.push_back(next);
            rowLast_.push_back(next);
        } else if (table_->columns() < kMaxColumns && !rowSpans_) {
            table_->appendColumns(1);
            const int width =
                bounds_.size() > 1 ? bounds_.back() - bounds_[bounds_.size() - 2] : kDefaultWidth;
            bounds_.push_back(bounds_.back() + qMax(width, 15));
            SetColumnWidths();
            rowFirst_.push_back(next);
            rowLast_.push_back(next);
        } else {
            rowFirst_.push_back(rowFirst_.empty() ? next - 1 : rowFirst_.back());
            rowLast_.push_back(rowLast_.empty() ? next - 1 : rowLast_.back());
        }
    }
    const int column = rowFirst_[size_t(cell_)];
    join = cell_ > 0 && column == rowFirst_[size_t(cell_) - 1];
    const QTextTableCell cell = table_->cellAt(row, column);
    cursor_.setPosition(cell.lastCursorPosition().position());
    cellJoined_ = join || cell.row() != row;
    joinTab_ = cellJoined_ && cell.lastCursorPosition() != cell.firstCursorPosition();
    blockOwned_ = true;
    blockFormatInherited_ = false;
    blockHasContent_ = false;
    paraStart_ = cursor_.position();
    paraLabelled_ = false;
    cellOpen_ = true;
}

// \cell ends its cell's last paragraph, as \par would.
void Reader::Cell() {
    if (top().para.itap > 1) {
        NestCell();
        return;
    }
    top().para.itap = 1;  // a cell end says the paragraph was in a table
    SyncTable();
    FinishCell();
    if (cell_ < kMaxColumns * 4) ++cell_;
}

void Reader::FinishCell() {
    if (!cellOpen_) return;
    nestRowEnded_ = joinTab_ = false;
    if (pendingBreak_) RealizeBreak();  // the cell ends with an empty paragraph
    FlushRun();
    FlushNotes();
    // a cell merged into another leaves that one's paragraph as it is, unless it added to it
    if (!cellJoined_ || blockHasContent_) ApplyBlock(top().para, listText_, listTextProps_);
    listText_.clear();
    pendingCells_ = 0;
    cellOpen_ = false;
}

void Reader::Row() {
    if (top().para.itap > 0 && !rowOpen_) StartRow();  // a row with no text
    FinishCell();
    rowOpen_ = false;
    cell_ = 0;
}

// The cursor goes past the table's end, into the paragraph after it.
void Reader::LeaveTable() {
    FinishCell();
    rowOpen_ = false;
    cell_ = 0;
    if (table_) cursor_.setPosition(table_->lastPosition() + 1);
    table_ = nullptr;
    bounds_.clear();
    blockOwned_ = true;
    blockFormatInherited_ = false;
    blockHasContent_ = false;
    paraStart_ = cursor_.position();
    paraLabelled_ = false;
}

void Reader::NestCell() {
    SyncTable();
    if (pendingCells_ < kMaxColumns) ++pendingCells_;
}

void Reader::NestRow() {
    if (top().para.itap == 0) return;
    SyncTable();
    pendingCells_ = 0;
    nestRowEnded_ = true;
    nestRowPara_ = top().para;
}

}  // namespace st::text::rtf::reader
