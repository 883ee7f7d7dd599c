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
QByteArray localeVariable() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        QByteArray name = qgetenv(variable);
        if (!name.isEmpty()) return name;
    }
    return {};
}

QLocale nameLocale() {
    const QByteArray name = localeVariable();
    if (name.isEmpty()) return QLocale(QLocale::English);
    const QLocale locale(QString::fromLatin1(name));
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

QByteArray icuLocaleName(const QLocale& locale) { return locale.bcp47Name().toLatin1().replace('-', '_'); }

// ICU's collator for a locale, compared at the secondary strength: accents
// count, case does not, for every letter. Opened once per locale and shared
// by the connections of every thread; comparing does not change it.
// At the primary strength (for names that match: neither case nor accents
// count), a collator of its own.
std::shared_ptr<const UCollator> openCollator(const QByteArray& localeName, UColAttributeValue strength = UCOL_SECONDARY) {
    static std::mutex guard;
    static QHash<QByteArray, std::shared_ptr<const UCollator>> collators;
    const std::lock_guard<std::mutex> lock(guard);
    const QByteArray kept = strength == UCOL_SECONDARY ? localeName : localeName + "#" + QByteArray::number(int(strength));
    auto it = collators.find(kept);
    if (it != collators.end()) return it.value();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeName.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);  // the root order
    }
    ucol_setAttribute(collator, UCOL_STRENGTH, strength, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return collators
        .insert(kept, std::shared_ptr<const UCollator>(
                                collator, [](const UCollator* c) { ucol_close(const_cast<UCollator*>(c)); }))
        .value();
}

std::shared_ptr<const UCollator> nameOrderCollator() { return openCollator(icuLocaleName(nameLocale())); }
std::shared_ptr<const UCollator> nameMatchCollator() {
    // Asked for every name a key is made of (a search for duplicates makes
    // one for each name of the book): the locale is looked up again only
    // where the environment names another since this thread last asked.
    thread_local QByteArray named;
    thread_local std::shared_ptr<const UCollator> kept;
    const QByteArray now = localeVariable();
    if (!kept || now != named) {
        kept = openCollator(icuLocaleName(nameLocale()), UCOL_PRIMARY);
        named = now;
    }
    return kept;
}

int compareNames(void* collator, int size1, const void* text1, int size2, const void* text2) {
    if (size1 == size2 && std::memcmp(text1, text2, size_t(size1)) == 0) return 0;
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(static_cast<const UCollator*>(collator), static_cast<const char*>(text1), size1,
                            static_cast<const char*>(text2), size2, &status);
}

}  // namespace

NameCollator::NameCollator(Strength strength)
    : m_collator(strength == Strength::Primary ? nameMatchCollator() : nameOrderCollator()) {}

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
    appendSortKey(QStringView(reinterpret_cast<const char16_t*>(text), length), keys);
}

void NameCollator::appendSortKey(QStringView text, QByteArray& keys) const {
    const auto* units = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    const qsizetype at = keys.size();
    constexpr int32_t kRoom = 64;
    keys.resize(at + kRoom);
    const int32_t needed = ucol_getSortKey(m_collator.get(), units, length, reinterpret_cast<uint8_t*>(keys.data() + at), kRoom);
    keys.resize(at + needed);
    if (needed > kRoom)
        ucol_getSortKey(m_collator.get(), units, length, reinterpret_cast<uint8_t*>(keys.data() + at), needed);
}

namespace {

QString textArgument(sqlite3_value* value) {
    if (sqlite3_value_type(value) == SQLITE_NULL) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text) {
    if (text.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void nameKeyFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    const QString name = textArgument(argv[0]).trimmed();
    if (name.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray key = nameMatchKey(name);
    sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

void foldedNameFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    resultText(context, foldedName(textArgument(argv[0])));
}

void phoneKeyFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    resultText(context, phoneKey(textArgument(argv[0])));
}

void caseFoldFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    resultText(context, textArgument(argv[0]).trimmed().toCaseFolded());
}

}  // namespace

QByteArray nameMatchKey(const QString& name) {
    const std::shared_ptr<const UCollator> collator = nameMatchCollator();
    const auto* text = reinterpret_cast<const UChar*>(name.utf16());
    QByteArray key(64, Qt::Uninitialized);
    int32_t needed = ucol_getSortKey(collator.get(), text, int32_t(name.size()), reinterpret_cast<uint8_t*>(key.data()), 64);
    if (needed > 64) {
        key.resize(needed);
        ucol_getSortKey(collator.get(), text, int32_t(name.size()), reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    key.resize(needed > 0 ? needed - 1 : 0);  // without the key's closing zero
    return key;
}

QString foldedName(const QString& name) {
    const QString decomposed = name.trimmed().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing) out += c;
    return out.toCaseFolded();
}

QString phoneKey(const QString& number) {
    QString digits;
    for (QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits.size() > kPhoneDigitsCompared ? digits.right(kPhoneDigitsCompared) : digits;
}

void useMatchKeys(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "name_key", 1, flags, nullptr, nameKeyFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "folded_name", 1, flags, nullptr, foldedNameFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "phone_key", 1, flags, nullptr, phoneKeyFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "case_fold", 1, flags, nullptr, caseFoldFunction, nullptr, nullptr, nullptr);
}

void useNameCollation(sqlite3* db) {
    // The collator outlives every connection: the table of collators keeps it.
    const std::shared_ptr<const UCollator> collator = nameOrderCollator();
    sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, const_cast<UCollator*>(collator.get()), compareNames,
                                nullptr);
}

}  // namespace platform
