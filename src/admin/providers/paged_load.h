// The console's one "load a page / load more": where a paged list stands, how a page of the
// service's answer is read, and how it joins the list. The holders keep their own requests,
// texts and signals; paging itself is written here once.
#pragma once

#include "admin/models/admin_readers.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace admin {

// The last page taken into a list and whether another may follow.
struct Paging
{
    int page = 1;
    bool hasMore = true;

    // A first page starts paging over, even when a load on its way refuses it.
    void restart()
    {
        page = 1;
        hasMore = true;
    }
    // The page a "load more" asks for, or nothing when none may follow or one is on its way.
    std::optional<int> nextPage(bool loading) const
    {
        if (!hasMore || loading)
            return std::nullopt;
        return page + 1;
    }
};

template <class Record> struct PageOf
{
    QList<Record> records;
    // "has_next" of the answer's paging; nothing when the answer carries no paging object.
    std::optional<bool> hasNext;
};

// One page of an answer's data: every element of the list under key, read by read, and its
// paging. Throws std::invalid_argument when the list is not one (read throws for an element).
template <class Record, class Read>
PageOf<Record> readPage(const QVariantMap &data, const QString &key, Read read)
{
    const QVariant items = data.value(key);
    if (items.typeId() != QMetaType::QVariantList)
        throw std::invalid_argument("not a list");
    PageOf<Record> page;
    for (const QVariant &item : items.toList())
        page.records.append(read(Reply::object(item)));
    const QVariant paging = data.value(QStringLiteral("pagination"));
    if (paging.typeId() == QMetaType::QVariantMap) {
        const QVariant next = paging.toMap().value(QStringLiteral("has_next"));
        page.hasNext = next.typeId() == QMetaType::Bool && next.toBool();
    }
    return page;
}

template <class Record> PageOf<Record> readPage(const QVariantMap &data, const QString &key)
{
    return readPage<Record>(data, key, [](const QVariantMap &json) { return Record::fromJson(json); });
}

// Puts page number `number` into list: in its place for a first load, after it for more. A
// page without paging data is the last one: asking again would add it twice.
template <class Record>
void takePage(QList<Record> &list, Paging &paging, PageOf<Record> page, int number, bool more)
{
    if (more)
        list.append(std::move(page.records));
    else
        list = std::move(page.records);
    paging.page = number;
    paging.hasMore = page.hasNext.value_or(false);
}

} // namespace admin
