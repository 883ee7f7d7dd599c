#include "platform/data/listRows.h"

#include "platform/data/database.h"
#include "platform/data/nameOrder.h"

#include <algorithm>

namespace platform {

std::vector<qint64> ListRows::keys() const {
    std::vector<qint64> keys;
    keys.reserve(m_rows.size());
    for (const Row& row : m_rows) keys.push_back(row.key);
    return keys;
}

void ListRows::append(qint64 key, const QString& text, int kind) {
    const QByteArray utf8 = text.toUtf8();
    m_rows.push_back({key, std::uint32_t(m_texts.size()), std::uint32_t(utf8.size()), std::uint32_t(utf8.size()), kind});
    m_texts.append(utf8);
}

void ListRows::append(qint64 key, QByteArrayView first, QLatin1StringView separator, QByteArrayView second,
                      int kind) {
    const qsizetype offset = m_texts.size();
    m_texts.append(first).append(QByteArrayView(separator.data(), separator.size())).append(second);
    m_rows.push_back(
        {key, std::uint32_t(offset), std::uint32_t(m_texts.size() - offset), std::uint32_t(first.size()), kind});
}

void ListRows::sortByName(qsizetype separatorLength) {
    // Each name's sort key, made once, one after another; a name of a few
    // letters takes some twenty bytes.
    const NameCollator names;
    QByteArray keys, name;
    keys.reserve(qsizetype(m_rows.size()) * 24);
    std::vector<std::uint32_t> ends;
    ends.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        const QByteArrayView text(m_texts.constData() + row.offset, row.length);
        name.truncate(0);
        name.append(text.first(row.firstLength))
            .append(text.sliced(std::min<qsizetype>(text.size(), row.firstLength + separatorLength)));
        names.appendSortKey(name, keys);
        ends.push_back(std::uint32_t(keys.size()));
    }
    const auto keyOf = [&](std::uint32_t r) {
        const std::uint32_t begin = r == 0 ? 0 : ends[r - 1];
        return QByteArrayView(keys.constData() + begin, ends[r] - begin);
    };
    std::vector<std::uint32_t> order(m_rows.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keyOf(a).compare(keyOf(b));
        return c != 0 ? c < 0 : m_rows[a].key < m_rows[b].key;
    });
    permute(order);
}

// Follows each cycle of the permutation, so no second array of rows is made.
void ListRows::permute(std::vector<std::uint32_t>& order) {
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        const Row held = m_rows[start];
        std::uint32_t at = start;
        while (order[at] != start) {
            const std::uint32_t from = order[at];
            m_rows[at] = m_rows[from];
            order[at] = at;
            at = from;
        }
        m_rows[at] = held;
        order[at] = at;
    }
}

namespace {

// The place of the text among the kinds, from 1; 0 for none.
int kindOf(QByteArrayView text, std::initializer_list<QByteArrayView> kinds) {
    int place = 1;
    for (QByteArrayView kind : kinds) {
        if (text == kind) return place;
        ++place;
    }
    return 0;
}

}  // namespace

ListRows readListRows(Database& db, const QString& sql, QLatin1StringView separator,
                      std::initializer_list<QByteArrayView> kinds, RowOrder order) {
    ListRows rows;
    Statement st(db, sql);
    while (st.step()) {
        int kind = 0;
        if (kinds.size() != 0 && (kind = kindOf(st.text(3), kinds)) == 0) continue;
        rows.append(st.integer(0), st.text(1), separator, st.text(2), kind);
    }
    if (order == RowOrder::ByName) rows.sortByName(separator.size());
    return rows;
}

}  // namespace platform
