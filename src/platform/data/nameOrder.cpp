#include "platform/data/nameOrder.h"

#include <QHash>
#include <QLocale>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <vector>

namespace platform {

namespace {

// The collation locale, taken as the C library takes it: the first of
// LC_ALL, LC_COLLATE and LANG that is set. Without one (or with the C
// locale) the common order of the Latin script, as English has it, rather
// than the order of the code points.
QLocale nameLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (name.isEmpty()) continue;
        const QLocale locale(QString::fromLatin1(name));
        return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
    }
    return QLocale(QLocale::English);
}

QByteArray icuLocaleName(const QLocale& locale) { return locale.bcp47Name().toLatin1().replace('-', '_'); }

// ICU's collator for a locale, compared at the secondary strength: accents
// count, case does not, for every letter. Opened once per locale and shared
// by the connections of every thread; comparing does not change it.
std::shared_ptr<const UCollator> openCollator(const QByteArray& localeName) {
    static std::mutex guard;
    static QHash<QByteArray, std::shared_ptr<const UCollator>> collators;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = collators.find(localeName);
    if (it != collators.end()) return it.value();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeName.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);  // the root order
    }
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return collators
        .insert(localeName, std::shared_ptr<const UCollator>(
                                collator, [](const UCollator* c) { ucol_close(const_cast<UCollator*>(c)); }))
        .value();
}

std::shared_ptr<const UCollator> nameOrderCollator() { return openCollator(icuLocaleName(nameLocale())); }

int compareNames(void* collator, int size1, const void* text1, int size2, const void* text2) {
    if (size1 == size2 && std::memcmp(text1, text2, size_t(size1)) == 0) return 0;
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(static_cast<const UCollator*>(collator), static_cast<const char*>(text1), size1,
                            static_cast<const char*>(text2), size2, &status);
}

}  // namespace

NameCollator::NameCollator() : m_collator(nameOrderCollator()) {}

int NameCollator::compare(const QString& a, const QString& b) const {
    return ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar*>(a.utf16()), int(a.size()),
                        reinterpret_cast<const UChar*>(b.utf16()), int(b.size()));
}

void NameCollator::appendSortKey(QByteArrayView utf8, QByteArray& keys) const {
    // A name fits the buffer on the stack; a longer text takes the heap.
    UChar onStack[256];
    std::vector<UChar> onHeap;
    UChar* text = onStack;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8Lenient(text, 256, &length, utf8.data(), int32_t(utf8.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        onHeap.resize(std::size_t(length));
        text = onHeap.data();
        status = U_ZERO_ERROR;
        u_strFromUTF8Lenient(text, length, &length, utf8.data(), int32_t(utf8.size()), &status);
    }
    if (U_FAILURE(status)) length = 0;
    const qsizetype at = keys.size();
    constexpr int32_t kRoom = 64;
    keys.resize(at + kRoom);
    const int32_t needed = ucol_getSortKey(m_collator.get(), text, length, reinterpret_cast<uint8_t*>(keys.data() + at), kRoom);
    keys.resize(at + needed);
    if (needed > kRoom)
        ucol_getSortKey(m_collator.get(), text, length, reinterpret_cast<uint8_t*>(keys.data() + at), needed);
}

void useNameCollation(sqlite3* db) {
    // The collator outlives every connection: the table of collators keeps it.
    const std::shared_ptr<const UCollator> collator = nameOrderCollator();
    sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, const_cast<UCollator*>(collator.get()), compareNames,
                                nullptr);
}

}  // namespace platform
