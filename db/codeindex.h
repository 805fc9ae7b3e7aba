#pragma once
#include <QString>

struct sqlite3;

namespace st::db {

// The customs-code searches ask whether a code form occurs in the plain text
// of a kind's synonyms ("Plain_Text like '%/8413 70%'"), which is a scan of
// every synonym of the kind for each search. This rewrites such a subquery
//   Entry_ID in (select Entry_ID from SYNONYM where SYN_NUMBER=k and
//                (Plain_Text like '%/…%' or …))
// into the list of entry ids it selects, looked up in a sorted index of the
// code forms (the text after each '/') kept per connection and reloaded when
// the file changes. Patterns it cannot answer exactly (wildcards inside, no
// leading '/') leave the text as it is.
QString ExpandCodeSubqueries(sqlite3* db, const QString& sql);

// Drops the connection's index (when the connection closes).
void ForgetCodeIndex(sqlite3* db);

}  // namespace st::db
