/*
 * Composes into a read-only rich view the text of one entry set among its ancestors, siblings and
 * sub-entries, read from the tree's entry table and, in partial mode, from two separate text
 * tables. FillBox records the wanted entry and posts msRedraw. msRedraw walks up from the entry
 * with BuildLadder, then down again through ComposeFromTop, ComposeChildren and ComposeEntry, each
 * inserting title, text and after zones at a caret and recording in items where they landed. Runs
 * pump events between steps; a FillBox arriving meanwhile sets fRestart, which makes every step
 * return early and msRedraw start over. Zones hidden by the level rules leave dots snippets in
 * their place, carried along as pending kinds b and c.
 */
#include "text/arshower.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextLayout>

#include "app/core/inifile.h"
#include "app/core/resourceset.h"
#include "app/core/settings.h"
#include "text/richfields.h"
#include "text/richview.h"

namespace st::text {

namespace {
// Column names of the three zones an entry can show; in partial mode Text and After are read from
// their own tables, keyed by ENTRY_ID.
const QString kTitle = QStringLiteral("Rich_Title");
const QString kText = QStringLiteral("Rich_Text");
const QString kAfter = QStringLiteral("Rich_After");
}  // namespace

// mmBlanc is the placeholder shown while a run composes; reTester stays hidden and only loads a
// field to test whether it holds visible text; thlFound collects hit marks over redText.
TfamArShower::TfamArShower(QWidget* parent)
    : TfamViewer(parent),
      redText(new TRichView(this)),
      qryKids(nullptr, QStringLiteral("Select Entry_id, Entry_type\nfrom List_Entries\n"
                                      "where parent_ID=:pap\nOrder by Sort_list,Sort_Num")),
      tblText(nullptr, QStringLiteral("LIST_RICH_TEXT"), QStringLiteral("ENTRY_ID")),
      tblAfter(nullptr, QStringLiteral("LIST_RICH_AFTER"), QStringLiteral("ENTRY_ID")),
      mmBlanc(new QPlainTextEdit(this)),
      wrTerlin(nullptr, QStringLiteral("Select * \nfrom Term_In_List\nwhere Entry_ID=:ecid")),
      reTester(new TRichView(this)),
      thlFound(redText),
      stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("famArShower"));
    redText->setObjectName(QStringLiteral("redText"));
    redText->setReadOnly(true);
    redText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Arial Unicode MS"));
    redText->document()->setDefaultFont(f);
    mmBlanc->setObjectName(QStringLiteral("mmBlanc"));
    mmBlanc->setReadOnly(true);
    mmBlanc->setStyleSheet(QStringLiteral("background: rgb(192, 255, 255);"));
    reTester->hide();
    // The filter watches the user's own input to the text, which ends keeping the shown entry at
    // the top after resizes.
    redText->viewport()->installEventFilter(this);
    // Placed again once the view has laid its text out for the new size, not
    // before: the old layout would give the old place.
    connect(redText, &TRichView::resized, this, [this] {
        if (keepShownInPlace_ && fCompleted) ScrollToShown();
    });
    stack_->addWidget(mmBlanc);
    stack_->addWidget(redText);
    stack_->setCurrentWidget(mmBlanc);  // hidden until attached

    const st::text::CopyMenu menu = st::text::MakeCopyMenu(redText, this);
    pmeCopy = menu.menu;
    icrCopy = menu.copy;
    icrSelectall = menu.selectAll;

    // The dots snippets of the current resource set.
    const char* names[4] = {nullptr, "TopDots", "HeadDots", "EntryDots"};
    // Slot 0 stays empty: dots kind 0 means no dots, and ComposeEntry only inserts a kind above 0.
    // Slots 1 to 3 are the kinds ComposeEntry picks: 1 for headings above the ladder's first
    // heading, 2 for other headings, 3 for ordinary entries.
    for (int i = 1; i <= 3; ++i)
        steDots[size_t(i)] = st::app::ResourceSet::current()
                                 .find(QStringLiteral("RichText"), QString::fromLatin1(names[i]))
                                 .value_or(QByteArray());
}

// A wheel turn, click or key on the text means the user moved it, so later resizes no longer
// scroll the shown entry back to the top; the event still goes on to the base filter.
bool TfamArShower::eventFilter(QObject* watched, QEvent* e) {
    if (watched == redText->viewport()) {
        switch (e->type()) {
            case QEvent::Wheel:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
                keepShownInPlace_ = false;
                break;
            default:
                break;
        }
    }
    return TfamViewer::eventFilter(watched, e);
}

TfamArShower::~TfamArShower() {
    if (papa) papa->removeShower(shower());
}

// Detaches from any previous tree and closes its tables before the new database is set on the
// cursors. id_shown -1 makes the next FillBox compose even for the same id, and fCompleted true
// lets it post a run.
void TfamArShower::SetPapaValue(st::tree::TfamTreeV* cpa, bool isOraLike) {
    if (papa) papa->removeShower(shower());
    CloseSources();
    fPartial = isOraLike;
    papa = cpa;
    fTabOpen = false;
    id_shown = -1;
    fCompleted = true;
    st::db::Database* db = cpa ? cpa->database() : nullptr;
    qryKids.setDatabase(db);
    wrTerlin.setDatabase(db);
    tblText.setDatabase(db);
    tblAfter.setDatabase(db);
    redText->clear();
    stack_->setCurrentWidget(redText);
}

// Attaches first, then registers with the tree; SetPapaValue alone attaches without registering.
void TfamArShower::RegisterMe(st::tree::TfamTreeV* cpa, bool isOraLike) {
    SetPapaValue(cpa, isOraLike);
    cpa->addShower(shower());
}

// Rules are read once per adna; the same name again returns at once. Up to 21 level rules are
// copied, each the down, text and after steps of one ladder level; id_shown -1 forces the next
// FillBox to compose with the new rules.
void TfamArShower::ReadRules(const QString& adna, const QString& fin) {
    if (adna == rulesGot) return;
    rulesGot = adna;
    const st::app::CompositionRules r = st::app::ReadCompositionRules(st::app::IniFile(fin), adna);
    top_max = r.top_max;
    for (int i = 0; i < r.al_rulls.size() && i < 21; ++i)
        al_rulls[size_t(i)] = {r.al_rulls[i].down_step, r.al_rulls[i].text_step,
                               r.al_rulls[i].afte_step};
    id_shown = -1;
    fRestart = true;
}

// Only posts: composing happens later in msRedraw, and showing mmBlanc hides the stale text at
// once. Example: FillBox(7) during a run for 5 sets id_shown 7 and fRestart; the running loop sees
// it at its next pumpEvents and starts over for 7 without a second post.
void TfamArShower::FillBox(int nid, bool freget) {
    if (!freget && nid == id_shown) return;
    id_shown = nid;
    stack_->setCurrentWidget(mmBlanc);
    fRestart = true;
    // One posted run at a time; a running one sees fRestart.
    if (fCompleted && !posted_) {
        posted_ = true;
        QMetaObject::invokeMethod(this, &TfamArShower::msRedraw, Qt::QueuedConnection);
    }
}

// Lets the user and queued calls act mid-run; a FillBox among them sets fRestart, and every caller
// that gets true returns at once.
bool TfamArShower::pumpEvents() {
    QCoreApplication::processEvents();
    return fRestart;
}

// snapshot_ spans the run: opened before any table and reset last in CloseSources. The two text
// tables are opened only in partial mode, and fTabOpen makes a second call in one run return at
// once.
void TfamArShower::OpenSources() {
    if (fTabOpen || !papa) return;
    snapshot_.emplace(papa->database());
    papa->OpenTable();
    if (fPartial) {
        tblText.open();
        tblAfter.open();
    }
    fTabOpen = true;
}

void TfamArShower::CloseSources() {
    if (!fTabOpen) return;
    fTabOpen = false;
    if (fPartial) {
        tblText.close();
        tblAfter.close();
    }
    if (papa) papa->CloseTable();
    snapshot_.reset();
}

void TfamArShower::msRedraw() {
    posted_ = false;
    if (!fCompleted || !papa) return;
    fCompleted = false;
    // The edit state is saved and read-only forced so that events pumped mid-run cannot change the
    // text being composed; both are restored at the end.
    fsvEnabled = redText->isEnabled();
    fsvReadOnly = redText->isReadOnly();
    redText->setReadOnly(true);
    pumpEvents();
    // Set after the first pump, so the loop runs at least once whatever that pump did with the
    // flag.
    fRestart = true;
    try {
        while (fRestart) {
            fRestart = false;
            kvite = 0;
            items.clear();
            thlFound.ClearData();
            redText->clear();
            // An id of 0 or below leaves the view empty.
            if (id_shown <= 0) break;
            OpenSources();
            // findKey also puts the entries cursor on the shown entry, where BuildLadder starts
            // reading.
            if (!papa->tblEntries.findKey({id_shown})) break;
            if (papa->tblEntries.field(QStringLiteral("Entry_type")).toInt() == 2) {
                // Type 2 is composed alone, without a ladder; continue still rechecks fRestart, so
                // a restart during it runs the loop again.
                ComposeStandalone();
                continue;
            }
            BuildLadder(id_shown);
            if (!fRestart) ComposeFromTop();
        }
    } catch (const st::db::DbError&) {
        // A failed read ends this run; the frame stays ready for the next entry.
        fRestart = false;
        kvite = 0;
        items.clear();
        thlFound.ClearData();
        redText->clear();
    }
    CloseSources();
    fCompleted = true;
    redText->setEnabled(fsvEnabled);
    redText->setReadOnly(fsvReadOnly);
    stack_->setCurrentWidget(redText);
    // Scroll and hit positions need the final text, so they come only after the loop has ended.
    ScrollToShown();
    PlaceFoundMarks();
    // A view that was just moved or resized lays out again: until the user
    // touches it, the shown entry keeps its place at the top.
    keepShownInPlace_ = true;
    if (prcPostShow) prcPostShow(this);
}

// ladder_id[0] is the entry and each next slot its parent, up to top_max steps; nust ends as the
// index of the topmost ancestor found. firHead becomes the lowest index whose entry has a type
// other than 0, or stays 20 when none has. Example: entry 9 (type 0) under heading 4 (type 1)
// under root 1 (parent 0), with top_max 2 or more, gives ladder 9, 4, 1, nust 2 and firHead 1. The
// entries cursor must already stand on eid.
void TfamArShower::BuildLadder(int eid) {
    nust = 0;
    firHead = 20;
    ladder_id[0] = eid;
    st::db::TableCursor& t = papa->tblEntries;
    while (nust < top_max) {
        if (firHead == 20 && t.field(QStringLiteral("Entry_type")).toInt() != 0) firHead = nust;
        const int parent = t.field(QStringLiteral("Parent_id")).toInt();
        if (parent <= 0) break;
        if (pumpEvents()) break;
        if (!t.findKey({parent})) break;
        ladder_id[size_t(++nust)] = parent;
    }
}

// Above the ladder's first heading, a heading's own text is never shown; its after zone shows at
// step 0 for type 1 and is hidden for any other type. At or below firHead the level's rule stands;
// a negative step hides a zone.
rule TfamArShower::levelRule(int k, int type) const {
    rule r = al_rulls[size_t(k)];
    if (k > firHead && type > 0) {
        r.text = -1;
        r.afte = type == 1 ? 0 : -1;
    }
    return r;
}

// Also moves the entries cursor to e; a missing entry counts as type 0.
int TfamArShower::entryType(int e) {
    return papa->tblEntries.findKey({e})
               ? papa->tblEntries.field(QStringLiteral("Entry_type")).toInt()
               : 0;
}

// Starts at the topmost ancestor, in the own colour only when that is the shown entry itself; its
// children take the level's full rule and continue down the path.
void TfamArShower::ComposeFromTop() {
    const int k = nust;
    const int top = ladder_id[size_t(k)];
    const int type = entryType(top);
    int b = 0, c = 0, sub = -1;
    ComposeEntry(top, levelRule(k, type), 0, k == 0 ? colours::own : colours::context, true, type,
                 b, c, sub);
    if (fRestart) return;
    ComposeChildren(top, al_rulls[size_t(k)], true, sub, type, b, c);
}

// Only the text zone: no title, the after zone hidden by a negative step, and no dots.
void TfamArShower::ComposeStandalone() {
    int b = 0, c = 0, sub = -1;
    ComposeEntry(id_shown, rule{-1, 0, -1}, 0, colours::own, false, 2, b, c, sub);
}

void TfamArShower::shiftItems(int from, int by, int upTo) {
    // A zone that ends where the insertion starts stays as it was: ends are
    // exclusive, and an entry's sub-entries go right after its text.
    for (int i = 0; i < upTo && i < items.size(); ++i) {
        Placement_Item& it = items[i];
        // Example: 3 characters inserted at 10 leave a zone [5,10) as it is and move [10,12) to
        // [13,15).
        for (int* p : {&it.spTitle, &it.spText, &it.spAfte})
            if (*p >= from) *p += by;
        for (int* p : {&it.epTitle, &it.epText, &it.epAfte})
            if (*p > from) *p += by;
    }
}

// Title always comes from the entries table; a missing row or a null value inserts nothing and
// gives false.
bool TfamArShower::insertZone(int e, const QString& column, const QColor& colour) {
    if (fPartial && column != kTitle) {
        st::db::TableCursor& t = column == kText ? tblText : tblAfter;
        return t.findKey({e}) && InsertFieldRtf(redText, t, column, colour);
    }
    if (!papa->tblEntries.findKey({e})) return false;
    return InsertFieldRtf(redText, papa->tblEntries, column, colour);
}

// Loads the value into the hidden reTester so markup alone doesn't count: only non-blank plain
// text does. Decides whether a hidden zone leaves dots.
bool TfamArShower::zoneHasText(int e, const QString& column) {
    QVariant v;
    if (fPartial) {
        st::db::TableCursor& t = column == kText ? tblText : tblAfter;
        if (t.findKey({e})) v = t.field(column);
    } else if (papa->tblEntries.findKey({e})) {
        v = papa->tblEntries.field(column);
    }
    if (v.isNull()) return false;
    LoadRichFromField(reTester, v);
    return !reTester->plainText().trimmed().isEmpty();
}

// Term links are painted only inside the shown entry; found hits get the own or the other colour.
// Marking moves the selection, so the caret goes back to where it was, the zone's end, for the
// next insertion.
void TfamArShower::markZone(int e, ps_list zone, int s, int end) {
    const int caret = redText->selStart();
    QColor hit = colours::hitOther;
    if (e == id_shown) {
        PaintZoneMarks(tersHil, terskvo, redText, false, zone, colours::termLink, end, s);
        hit = colours::hitOwn;
    }
    HiliCoo tpl;
    tpl.tpp = zone;
    tpl.id1 = e;
    tpl.id2 = e;
    thlFound.AddNewMarks(tpl, redText, s, end, hit, false, papa->CodePage);
    redText->setSelection(caret, 0);
}

// Inserts one entry at position: pending dots b, title, text, then the after zone, and returns the
// characters added. b and c are pending dots kinds in and out: a hidden zone that has text raises
// them to this entry's kind, a shown zone consumes them. subPos gets the point after the text,
// where sub-entries go ahead of the after zone.
int TfamArShower::ComposeEntry(int e, const rule& r, int position, const QColor& colour,
                               bool withTitle, int type, int& b, int& c, int& subPos) {
    // Kind 3 for ordinary entries, 0 for type 2, and for headings 1 above the ladder's first
    // heading, 2 otherwise; a larger pending kind is never lowered.
    const int k = type == 0 ? 3 : type == 2 ? 0 : (nust > firHead ? 1 : 2);
    Placement_Item item;
    item.id = e;
    subPos = -1;
    redText->setSelection(position, 0);
    const int s0 = redText->selStart();
    // Term positions are read only for the shown entry, before its zones go in, so markZone can
    // paint them.
    if (e == id_shown) {
        terskvo = 0;
        wrTerlin.setParam(QStringLiteral("ecid"), e);
        for (wrTerlin.open(); !wrTerlin.eof(); wrTerlin.next()) {
            HiliCoo tpl;
            tpl.id1 = wrTerlin.field(QStringLiteral("Term_ID")).toInt();
            tpl.id2 = e;
            terskvo = ParseTermMarks(tpl, tersHil, terskvo,
                                     wrTerlin.field(QStringLiteral("Position")).toString());
        }
        wrTerlin.close();
    }
    // A restart returns 0: msRedraw discards this whole run, so the length no longer matters.
    if (pumpEvents()) return 0;
    // Dots left by the entry before go right ahead of this one.
    if (b > 0) {
        InsertRtfAtCaret(redText, steDots[size_t(b)], colours::context);
        b = 0;
    }
    // One zone at the caret: where it starts and ends, and its hits.
    auto place = [&](const QString& column, ps_list zone, int& start, int& end) {
        start = redText->selStart();
        if (!insertZone(e, column, colour)) return false;
        end = redText->selStart();
        markZone(e, zone, start, end);
        return true;
    };
    // Set here so an entry composed without a title still has a title start at its caret.
    item.spTitle = redText->selStart();
    item.isTitle = withTitle && place(kTitle, hilTitle, item.spTitle, item.epTitle);
    if (r.text >= 0) {
        if (pumpEvents()) return 0;
        item.isText = place(kText, hilText, item.spText, item.epText);
    } else if (b < k && zoneHasText(e, kText)) {
        b = k;
    }
    subPos = redText->selStart();
    if (r.afte >= 0) {
        if (pumpEvents()) return 0;
        // Pending after-dots go right after a shown after zone.
        if ((item.isAfte = place(kAfter, hilAfter, item.spAfte, item.epAfte))) {
            if (c > 0) {
                InsertRtfAtCaret(redText, steDots[size_t(c)], colours::context);
                c = 0;
            }
        }
    } else if (c < k && zoneHasText(e, kAfter)) {
        c = k;
    }
    const int length = redText->selStart() - s0;
    // Items recorded earlier may lie after s0, since sub-entries are inserted inside text composed
    // before them, so their zones move by the length inserted.
    if (length > 0) shiftItems(s0, length, int(items.size()));
    // An entry that placed nothing is not recorded, so ScrollToShown and PlaceFoundMarks never
    // find it.
    if (item.isTitle || item.isText || item.isAfte) {
        items.append(item);
        kvite = int(items.size());
    }
    pumpEvents();
    return length;
}

// Returns the characters added, 0 when the snippet is empty or fails, and leaves the caret after
// them.
int TfamArShower::InsertDotsAt(int position, int kind) {
    redText->setSelection(position, 0);
    const int s = redText->selStart();
    InsertRtfAtCaret(redText, steDots[size_t(kind)], colours::context);
    const int n = redText->selStart() - s;
    if (n > 0) shiftItems(s, n, int(items.size()));
    redText->setSelection(s + n, 0);
    return n;
}

// Composes the children of p at position, then in a second pass each composed child's own children
// at its subPos. Each generation's steps are one less than its parent's; a negative down step
// shows no child but the one on the ladder path. On the path, nust moves one level down and q is
// the next ladder entry; ComposeEntry reads the same nust for dots kinds. Returns the characters
// added, grandchildren included.
int TfamArShower::ComposeChildren(int p, const rule& parentRule, bool onPath, int position,
                                  int type, int b, int c) {
    const rule r{parentRule.down - 1, parentRule.text - 1, parentRule.afte - 1};
    if (pumpEvents()) return 0;
    // At level 0 the shown entry's own children are reached; they follow the rules as ordinary
    // children.
    if (onPath && nust == 0) onPath = false;
    int q = -1;
    if (onPath) q = ladder_id[size_t(--nust)];
    const int k = type == 0 ? 3 : (nust > firHead ? 1 : 2);

    struct Kid {
        int id, type;
    };
    auto listKids = [&] {
        QList<Kid> kids;
        qryKids.setParam(QStringLiteral("pap"), p);
        for (qryKids.open(); !qryKids.eof(); qryKids.next())
            kids.append({qryKids.field(0).toInt(), qryKids.field(1).toInt()});
        qryKids.close();
        return kids;
    };

    // Only the path child is shown here; the others only decide dots: some ahead of the path child
    // set b, some after it set c, and children with no path child among them set b.
    if (r.down < 0) {
        if (b < k || c < k) {
            const QList<Kid> kids = listKids();
            if (kids.isEmpty()) {
                q = -1;
            } else if (q > 0) {
                if (b < k && kids.front().id != q) b = k;
                if (c < k && kids.back().id != q) c = k;
            } else {
                b = k;
            }
        }
        // A path child missing from the table counts as none.
        if (q > 0 && !papa->tblEntries.findKey({q})) q = -1;
        if (q > 0) {
            const int qt = papa->tblEntries.field(QStringLiteral("Entry_type")).toInt();
            int sub = -1;
            int total =
                ComposeEntry(q, levelRule(nust, qt), position,
                             nust == 0 ? colours::own : colours::context, true, qt, b, c, sub);
            if (!fRestart) total += ComposeChildren(q, al_rulls[size_t(nust)], true, sub, qt, b, c);
            return total;
        }
        // Nothing shown: the larger pending kind goes in as one snippet.
        return std::max(b, c) > 0 ? InsertDotsAt(position, std::max(b, c)) : 0;
    }

    const QList<Kid> kids = listKids();
    QList<idpo> recorded;
    int pos = position;
    // Ordinary children and the path child are composed; headings off the path are skipped and
    // become dots, through b before the next composed child or through d after the one before
    // them.
    for (qsizetype i = 0; i < kids.size();) {
        const Kid x = kids[i];
        rule xr = r;
        QColor colour = colours::context;
        const bool isPath = onPath && x.id == q;
        if (isPath) {
            xr = levelRule(nust, x.type);
            colour = nust == 0 ? colours::own : colours::context;
        } else if (x.type > 0) {
            b = std::max(b, k);  // a heading off the path stands as dots
            ++i;
            continue;
        }
        int d = 0;
        qsizetype j = i + 1;
        // Example: children A (type 0), H (heading off the path), B (type 0) compose A with d set
        // to k, so dots follow A's after zone when it shows, then B with d set to c, the parent's
        // own pending after-dots, since B is last.
        while (j < kids.size() && !(onPath && kids[j].id == q) && kids[j].type != 0) {
            d = std::max(d, k);
            ++j;
        }
        if (j == kids.size()) d = std::max(d, c);
        i = j;
        if (papa->tblEntries.findKey({x.id})) {
            int sub = -1;
            pos += ComposeEntry(x.id, xr, pos, colour, true, x.type, b, d, sub);
            // b and d as ComposeEntry left them: dots still pending after this child, handed on to
            // its own children.
            recorded.append({x.id, sub, x.type, b, d});
            b = 0;
        }
        // A restart ends the pass; msRedraw discards everything composed in this run.
        if (pumpEvents()) break;
    }
    int total = pos - position;
    if (recorded.isEmpty()) {
        if (std::max(b, c) > 0) total += InsertDotsAt(position, std::max(b, c));
        return total;
    }
    // Recorded subPos values predate the grandchildren inserted ahead of them, so each moves by
    // what earlier siblings' children added; if the first child's children add 40 characters, the
    // second child's go in at its subPos plus 40. The path child's children restart from its
    // level's full rule, the others count down from r.
    int shift = 0;
    for (const idpo& child : recorded) {
        if (fRestart) break;
        const bool isPath = onPath && child.idp == q;
        shift += ComposeChildren(child.idp, isPath ? al_rulls[size_t(nust)] : r, isPath,
                                 child.pzs + shift, child.typ, child.dotText, child.dotAfter);
    }
    return total + shift;
}

// Puts the caret at the shown entry's title, or its text when it has no title, and scrolls that
// line to 10 pixels below the top edge. An entry with neither zone, or not composed, leaves the
// view as it is.
void TfamArShower::ScrollToShown() {
    for (const Placement_Item& it : items) {
        if (it.id != id_shown) continue;
        int at = -1;
        if (it.isTitle)
            at = it.spTitle;
        else if (it.isText)
            at = it.spText;
        if (at < 0) return;
        QTextDocument* doc = redText->document();
        doc->size();  // the whole layout, so the scroll range is final
        redText->setSelection(at, 0);
        // Where the position stands in the document, whatever is scrolled now.
        const QTextBlock block = doc->findBlock(at);
        const QTextLine line = block.layout()->lineForTextPosition(at - block.position());
        const qreal y =
            doc->documentLayout()->blockBoundingRect(block).top() + (line.isValid() ? line.y() : 0);
        redText->setScrollPosition(std::clamp(int(y) - 10, 0, redText->scrollRange()));
        return;
    }
}

// Turns each found hit's offset into a position in the composed text: zone start plus star minus
// 1, so star 1 is the zone's first character. The item is looked up again only when the hit's
// entry changes; hits of an entry with no item keep their old scrpos.
void TfamArShower::PlaceFoundMarks() {
    int last = -1;
    const Placement_Item* item = nullptr;
    for (int i = 0; i < thlFound.founkvo; ++i) {
        HiliCoo& h = thlFound.founHil[i];
        if (h.id1 != last || !item) {
            item = nullptr;
            for (const Placement_Item& it : items)
                if (it.id == h.id1) {
                    item = &it;
                    break;
                }
            last = h.id1;
        }
        if (!item) continue;
        const int start = h.tpp == hilTitle  ? item->spTitle
                          : h.tpp == hilText ? item->spText
                                             : item->spAfte;
        h.scrpos = start + h.star - 1;
    }
    thlFound.SortFoundList();
}

}  // namespace st::text
