#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace st::search {

// The zones an advanced search looks in. Comments are searched unless a
// caller turns them off: the dialog's box for them is hidden and stays ticked.
struct AdvancedZones {
    bool title = true;   // Plain_Title and List_Title
    bool text = true;    // Plain_Text and Plain_After
    bool reason = true;  // synonyms of kind 0
    bool code = true;    // synonyms of the other kinds
    bool notes = true;   // comments
    bool any() const { return title || text || reason || code || notes; }
};

// What the advanced search dialog holds.
struct AdvancedSearch {
    AdvancedZones zones;
    std::array<QString, 3> patterns;  // as typed
    bool anyOf = false;               // "Будь-яка з"; otherwise every pattern must be found

    // "Пошук" is enabled: a zone ticked and a pattern box not empty (blanks count).
    bool canApply() const;
    // The query text, line by line, with the visible-list placeholder; false
    // (and sql unchanged) when there is nothing to search.
    bool MakeSQL(QStringList& sql) const;
    // The caption: head + the typed patterns in apostrophes joined by andText
    // or orText (a comma between the first two of three).
    QString MakeCaption(const QString& head, const QString& andText, const QString& orText) const;
    // The highlight patterns of the non-empty pattern boxes.
    QStringList highlightPatterns() const;
};

}  // namespace st::search
