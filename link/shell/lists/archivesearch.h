#pragma once

#include "link/core/settings/tlgconfig.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace vorlink {

// What the page "Поиск" asks for.
struct SearchQuery {
    bool received = true;
    bool sent = false;
    bool byDate = true;
    QDate from;
    QDate to;
    bool byTime = false;
    QTime timeFrom;
    QTime timeTo;
    QString index;
    bool simple = true; // category "Простая"
    bool urgent = true; // category "Срочная"
    QString text;
};

struct SearchHit {
    QString date; // "dd.MM.yy" of the last write
    QString time; // "hh:mm"
    QString fileName;
    QString folder; // with its trailing '/'
    std::optional<bool> marked;
    bool operator==(const SearchHit&) const = default;
};

struct SearchResult {
    QList<SearchHit> hits;
    // Set when a file could not be read while filtering; the search stopped there.
    QString error;
};

// "u" for only simple, "q" for only urgent, else "?".
QString searchCategoryLetter(bool simple, bool urgent);
// "???" narrowed by the index's 4th to 6th characters where they are digits.
QString searchNumberPattern(const QString& index);

// Searches the day folders of the received tree, then of the sent tree; without
// a date range today only, the day's window ending at 23:59:59.999.
SearchResult SearchArchive(const SearchQuery& query, const _tlg_config& config, const QDate& today, bool withMarks);

} // namespace vorlink
