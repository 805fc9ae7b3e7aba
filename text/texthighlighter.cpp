/*
 * Finds search patterns inside a zone of a rich view, colours each hit and lets the user step
 * between the hits. Marking works through the view's selection: a range is selected and then given
 * a colour. CaretKeeper therefore saves the caret and scroll position and puts them back when its
 * scope ends, if asked to. Hits go into founHil, with founkvo as their count. SortFoundList must
 * order them by scrpos before MarkNext and MarkPrevious binary-search that order from the current
 * selection, and ShowSelected then selects the chosen hit and scrolls by its own rule.
 */
#include "text/texthighlighter.h"

#include <algorithm>

#include "text/fold.h"
#include "text/richview.h"

namespace st::text {

namespace {

// Marking moves the selection over every hit, and the view follows it; the
// user's caret and scroll position come back when the caller asks.
class CaretKeeper {
  public:
    // A null view_ marks a keeper that was not asked to act, and the destructor then touches
    // nothing.
    CaretKeeper(TRichView* view, bool active) : view_(active ? view : nullptr) {
        if (!view_) return;
        start_ = view_->selStart();
        length_ = view_->selLength();
        scroll_ = view_->scrollPosition();
    }
    ~CaretKeeper() {
        if (!view_) return;
        // The selection is restored first and the scroll position second, because setting the
        // selection can move the view and the saved position must win.
        view_->setSelection(start_, length_);
        view_->setScrollPosition(scroll_);
    }
    // Copies are deleted so that the saved state is put back exactly once.
    CaretKeeper(const CaretKeeper&) = delete;
    CaretKeeper& operator=(const CaretKeeper&) = delete;

  private:
    TRichView* view_;
    int start_ = 0;
    int length_ = 0;
    int scroll_ = 0;
};

// A zone longer than kMaxHiliZone gets no marks at all.
bool zoneTooLong(int pzs, int pze) {
    return pze - pzs > kMaxHiliZone;
}

// Leaves the view's selection on the coloured range, so callers that need the caret back use
// CaretKeeper.
void colourRange(TRichView* view, int start, int length, const QColor& colour) {
    view->setSelection(start, length);
    view->setSelColor(colour);
}

bool isCodeDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isCodeSeparator(QChar c) {
    return c == u',' || c == u';';
}

// The pixels kept between a hit scrolled up from below and the bottom edge.
constexpr int kBottomGap = 20;

}  // namespace

QString GetSearchShab(const TRichView* view, int /*codePage*/) {
    return MakeSearchShab(view->selectedPlainText());
}

void MarkPatternInZone(const HiliCoo& tpl, dynar_HiliCoo& hits, int& count, const QString& pattern,
                       TRichView* view, int pzs, int pze, const QColor& colour) {
    if (zoneTooLong(pzs, pze)) return;
    view->setSelection(pzs, pze - pzs);
    // the zone's text by its positions: a selection into a table takes all of it
    const QString text = MakeSearchShab(view->plainText(pzs, pze));
    // FindPattern positions are 1-based within the zone: a match at position 5 of a zone starting
    // at 100 gets scrpos 104.
    for (int pos = 1;;) {
        const PatternMatch m = FindPattern(pattern, text, pos);
        if (!m.found) break;
        HiliCoo rec = tpl;
        rec.star = m.position;
        rec.len = m.length;
        rec.scrpos = pzs + m.position - 1;
        AppendHiliCoo(hits, count, rec);
        colourRange(view, rec.scrpos, rec.len, colour);
        // The next search starts after the match and at least one step on, so an empty or
        // one-character match cannot repeat forever; a match at 5 of length 3 resumes at 8.
        pos = m.position + (m.length < 2 ? 1 : m.length);
    }
}

// Repaints the stored marks of one zone, whose star is 1-based from zoneStart. With zoneStart 200,
// star 3 and len 4, the range 202..205 is coloured if 206 does not pass zoneEnd. zoneEnd comes
// before zoneStart in the parameters.
void PaintZoneMarks(const dynar_HiliCoo& marks, int count, TRichView* view, bool restoreCaret,
                    ps_list zone, const QColor& colour, int zoneEnd, int zoneStart) {
    const CaretKeeper keep(view, restoreCaret);
    count = std::min<int>(count, int(marks.size()));
    for (int k = 0; k < count; ++k) {
        const HiliCoo& mk = marks[k];
        if (mk.tpp != zone || mk.star < 1 || mk.len < 1) continue;
        const int p = zoneStart + mk.star - 1;
        if (p + mk.len <= zoneEnd) colourRange(view, p, mk.len, colour);
    }
}

cTextHighLighter::cTextHighLighter(TRichView* rdDat) : redText(rdDat) {}

void cTextHighLighter::ClearData() {
    founkvo = 0;
}

// Marks every ordinary pattern of shabs and leaves code-prefix patterns to AddNewZEDMarks. founkvo
// goes through a local because the count is updated by reference.
void cTextHighLighter::AddNewMarks(const HiliCoo& tpl, TRichView* ctr, int pzs, int pze,
                                   const QColor& hico, bool sapo, int /*cPage*/) {
    if (zoneTooLong(pzs, pze) || !shabs) return;
    const CaretKeeper keep(ctr, sapo);
    for (const QString& pattern : *shabs) {
        if (IsCodePrefixPattern(pattern)) continue;
        int count = founkvo;
        MarkPatternInZone(tpl, founHil, count, pattern, ctr, pzs, pze, hico);
        founkvo = count;
    }
}

// Handles only code-prefix patterns. The zone's text is cut into tokens at ',' and ';', and a
// token is marked when it is a non-empty, strict prefix of the code after kCodePrefixMark. With
// code "8401 10" and zone text " 8401; 8401 10", "8401" is marked and the full code is not.
void cTextHighLighter::AddNewZEDMarks(const HiliCoo& tpl, TRichView* ctr, int pzs, int pze,
                                      const QColor& hico, bool sapo) {
    if (zoneTooLong(pzs, pze) || !shabs) return;
    const CaretKeeper keep(ctr, sapo);
    for (const QString& pattern : *shabs) {
        if (!IsCodePrefixPattern(pattern)) continue;
        const QString code = pattern.mid(kCodePrefixMark.size());
        ctr->setSelection(pzs, pze - pzs);
        const QString t = ctr->plainText(pzs, pze);
        const qsizetype n = t.size();
        for (qsizetype k = 0; k < n;) {
            while (k < n && t[k].isSpace()) ++k;
            const qsizetype m = k;  // the mark covers any lead-in before the digits
            // A separator before any digit closes an empty token, so a mark
            // never reaches back over a separator.
            while (k < n && !isCodeDigit(t[k]) && !isCodeSeparator(t[k])) ++k;
            if (k >= n) break;
            if (isCodeSeparator(t[k])) {
                ++k;
                continue;
            }
            // sep is the next separator or the text's end. end then drops the token's trailing
            // blanks, but the mark still runs from m up to sep.
            qsizetype sep = k;
            while (sep < n && !isCodeSeparator(t[sep])) ++sep;
            qsizetype end = sep;
            while (end > k && t[end - 1].isSpace()) --end;
            const QStringView token = QStringView(t).sliced(k, end - k);
            if (!token.isEmpty() && token != code && code.startsWith(token)) {
                HiliCoo rec = tpl;
                rec.star = int(m + 1);
                rec.len = int(sep - m);
                rec.scrpos = pzs + int(m);
                int count = founkvo;
                AppendHiliCoo(founHil, count, rec);
                founkvo = count;
                colourRange(ctr, rec.scrpos, rec.len, hico);
            }
            k = sep + 1;
        }
    }
}

// MarkNext and MarkPrevious binary-search founHil by scrpos, so they depend on this order.
void cTextHighLighter::SortFoundList() {
    // Kept as a plain exchange sort: hits at one position may change places,
    // which nothing relies on.
    for (int i = 0; i + 1 < founkvo; ++i)
        for (int j = i + 1; j < founkvo; ++j)
            if (founHil[i].scrpos > founHil[j].scrpos) std::swap(founHil[i], founHil[j]);
}

bool cTextHighLighter::canNavigate() const {
    return founkvo > 0 && redText && redText->isVisible();
}

void cTextHighLighter::MarkFirst() {
    if (!canNavigate()) return;
    fiw_selected = 0;
    ShowSelected();
}

void cTextHighLighter::MarkLast() {
    if (!canNavigate()) return;
    fiw_selected = founkvo - 1;
    ShowSelected();
}

void cTextHighLighter::MarkNext() {
    if (!canNavigate()) return;
    // e is the end of the current selection; the next hit is the first one starting at or after e.
    const int e = redText->selStart() + redText->selLength();
    if (founHil[0].scrpos >= e) {
        fiw_selected = 0;
    } else {
        int low = 0;
        int high = founkvo - 1;
        // Keeps founHil[low].scrpos below e and high as the answer. With hits at 10, 20 and 30 and
        // e 25, this ends at high 2, the hit at 30. With e 40 every hit lies before e and high
        // still ends on the last hit, so there is no wrap to the first.
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            if (founHil[mid].scrpos < e)
                low = mid;
            else
                high = mid;
        }
        fiw_selected = high;
    }
    ShowSelected();
}

void cTextHighLighter::MarkPrevious() {
    if (!canNavigate()) return;
    const int s = redText->selStart();
    const HiliCoo& last = founHil[founkvo - 1];
    // The previous hit is the last one that ends at or before the selection's start.
    if (s >= last.scrpos + last.len) {
        fiw_selected = founkvo - 1;
    } else {
        int low = 0;
        int high = founkvo - 1;
        // With hits (10,5), (20,5), (30,5) and s 22, the hit at 20 contains s, so high moves to 1
        // and low 0, the hit at 10, is chosen. When s lies before every end, low stays 0 and the
        // first hit is chosen.
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            if (s < founHil[mid].scrpos + founHil[mid].len)
                high = mid;
            else
                low = mid;
        }
        fiw_selected = low;
    }
    ShowSelected();
}

void cTextHighLighter::ShowSelected() {
    // fiw_selected must index a stored hit; every caller sets it within 0..founkvo-1 after
    // canNavigate.
    const HiliCoo& hit = founHil[fiw_selected];
    redText->setFocus();
    // The view would scroll the selection into sight on its own; the rule
    // below decides instead.
    const int before = redText->scrollPosition();
    redText->setSelection(hit.scrpos, hit.len);
    redText->setScrollPosition(before);
    // y is the hit's top relative to the visible area. If the hit is above that area, the view
    // scrolls up by -y. If it is below h minus kBottomGap, the view scrolls until the hit sits
    // kBottomGap above the bottom: before 500, y 700 and h 600 give 620.
    const int y = redText->charPosition(hit.scrpos).y();
    const int h = redText->visibleHeight();
    if (y < 0)
        redText->setScrollPosition(before + y);
    else if (y + kBottomGap > h)
        redText->setScrollPosition(std::max(0, before + y + kBottomGap - h));
}

}  // namespace st::text
