#include "contactsExchange.h"

#include "exchange/bookIdentity.h"
#include "exchange/cardFields.h"

#include "anniversaries/couples.h"
#include "exchange/labelledLines.h"
#include "exchange/spouseReference.h"
#include "platform/core/clock.h"
#include "platform/core/userFile.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "platform/exchange/vcardReadAhead.h"
#include "shared/dateChecks.h"
#include "shared/modConvert.h"
#include "shared/personPhotos.h"
#include "shared/program.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <thread>
#include <future>
#include <unistd.h>
#include <deque>
#include <cstdio>

namespace exchange {

namespace {
// A name written in Chinese, Japanese or Korean script.
bool eastAsian(const QString& name) {
    bool any = false;
    for (const QChar c : name) {
        switch (c.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            any = true;
            break;
        case QChar::Script_Common:
        case QChar::Script_Inherited:
            break;
        default:
            return false;
        }
    }
    return any;
}
}  // namespace

QString fullName(const QString& first, const QString& last) {
    if (first.isEmpty() || last.isEmpty()) return first + last;
    if (eastAsian(first) && eastAsian(last)) return last + first;
    return first + QLatin1Char(' ') + last;
}

QString composedFullName(const QStringList& nameParts) {
    const auto part = [&](int i) { return nameParts.value(i).trimmed(); };
    QString core = fullName(part(1), part(0));
    if (!part(2).isEmpty()) core = fullName(part(1) + QLatin1Char(' ') + part(2), part(0)).trimmed();
    QStringList words;
    for (const QString& w : {part(3), core})
        if (!w.isEmpty()) words.append(w);
    QString name = words.join(QLatin1Char(' '));
    if (!part(4).isEmpty()) name += (name.isEmpty() ? QString() : QStringLiteral(", ")) + part(4);
    return name;
}

namespace {

using platform::exchange::VCard;
using platform::exchange::VCardProperty;

constexpr int kLongest = kLongestEntry;
// An imported picture larger than this each way is kept scaled down to fit.
constexpr int kLargestPhoto = 1000;
// Photos read but not yet kept, at most, while an import goes on reading.
constexpr int kPhotosWaiting = 16;
// An import's changed rows kept in memory until its commit, at most.
constexpr qint64 kRowsInMemory = 64 * 1024 * 1024;

struct DateParts {
    QString month, day, year;  // as the person editor stores them; empty: not given
    bool empty() const { return month.isEmpty() && day.isEmpty() && year.isEmpty(); }
};

// A vCard date in the forms the writers use: 1975-03-15, 19750315, with a
// time after it, --0315 and --03-15 (no year), --03 (a month), ---15 (a day),
// 1975 and 1975-03; Apple's year 1604 means no year.
std::optional<DateParts> parseDate(QString text, bool appleNoYear) {
    text = text.trimmed();
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t > 0) text = text.left(t);
    static const QRegularExpression full(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression monthOnly(QStringLiteral("^--(\\d{2})$"));
    static const QRegularExpression dayOnly(QStringLiteral("^---(\\d{2})$"));
    static const QRegularExpression yearOnly(QStringLiteral("^(\\d{4})$"));
    static const QRegularExpression yearMonth(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    auto month = [](const QString& m) { return dateChecks::MonthName(m.toInt()); };
    auto day = [](const QString& d) { return QString::number(d.toInt()); };
    DateParts parts;
    QRegularExpressionMatch m;
    if ((m = full.match(text)).hasMatch()) {
        parts = {month(m.captured(2)), day(m.captured(3)), m.captured(1)};
        if (appleNoYear || m.captured(1) == QLatin1String("1604")) parts.year.clear();
    } else if ((m = noYear.match(text)).hasMatch()) {
        parts = {month(m.captured(1)), day(m.captured(2)), {}};
    } else if ((m = monthOnly.match(text)).hasMatch()) {
        parts = {month(m.captured(1)), {}, {}};
    } else if ((m = dayOnly.match(text)).hasMatch()) {
        parts = {{}, day(m.captured(1)), {}};
    } else if ((m = yearOnly.match(text)).hasMatch()) {
        parts = {{}, {}, m.captured(1)};
    } else if ((m = yearMonth.match(text)).hasMatch()) {
        parts = {month(m.captured(2)), {}, m.captured(1)};
    } else {
        return std::nullopt;
    }
    if (parts.month.isEmpty() && (text.startsWith(QLatin1String("--")) ? !text.startsWith(QLatin1String("---")) : text.size() > 4))
        return std::nullopt;  // month 00 or 13
    return parts;
}

// The date as the person editor would keep it: all of it, or without its
// year, or nothing; `kept` says whether any part was left out.
DateParts acceptedDate(const DateParts& date, bool& leftOut, const QDate& today = platform::clock::today()) {
    leftOut = false;
    if (dateChecks::CheckDate(date.month, date.day, date.year, today).isEmpty()) return date;
    leftOut = true;
    const DateParts noYear{date.month, date.day, {}};
    if (!noYear.empty() && dateChecks::CheckDate(noYear.month, noYear.day, {}, today).isEmpty()) return noYear;
    return {};
}

// A date part written in decimal digits alone, as the person editor keeps it.
std::optional<int> wholeNumber(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// 1 for "January" to 12 for "December", exactly as written; 0 for anything else.
int monthNumber(QByteArrayView name) {
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const QString& month : dateChecks::MonthNames()) list.append(month.toUtf8());
        return list;
    }();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (name == names[i]) return int(i) + 1;
    return 0;
}

// A date as vCard 4.0 writes it, in the basic form: 19750315, --0315 without
// a year, 1975-03, --03, ---15 or 1975 for what is known of it.
QByteArray writtenDate(QByteArrayView monthName, QByteArrayView dayText, QByteArrayView yearText) {
    const int month = monthNumber(monthName);
    const auto day = wholeNumber(dayText);
    const auto year = wholeNumber(yearText);
    char out[40];
    int n = 0;
    if (year && month && day)
        n = std::snprintf(out, sizeof out, "%d%02d%02d", *year, month, *day);
    else if (month && day)
        n = std::snprintf(out, sizeof out, "--%02d%02d", month, *day);
    else if (year && month)
        n = std::snprintf(out, sizeof out, "%d-%02d", *year, month);
    else if (month)
        n = std::snprintf(out, sizeof out, "--%02d", month);
    else if (day)
        n = std::snprintf(out, sizeof out, "---%02d", *day);
    else if (year)
        n = std::snprintf(out, sizeof out, "%d", *year);
    return QByteArray(out, std::max(n, 0));
}

QString writtenDate(const DateParts& d) {
    return QString::fromLatin1(writtenDate(d.month.toUtf8(), d.day.toUtf8(), d.year.toUtf8()));
}

struct Person : CardColumns {
    DateParts birth;
    QStringList notes;  // the card's own notes, then labelled lines
    std::shared_ptr<platform::exchange::VCardBinary> photo;  // a decoded picture, to be kept as the person's photo
    bool organisation = false;  // the card is an organisation's, not a person's
    QList<const VCardProperty*> keptWhole;  // binary values to keep whole beside the person
    // For couples.
    QString uid, fullName;
    QStringList spouses;  // names or UIDs
    std::optional<DateParts> anniversary;
    QString anniversaryText;
    QString spouseForm, anniversaryForm;  // writersForm() of the first of each
    // The properties the columns were read from.
    const VCardProperty *nameFrom = nullptr, *fullNameFrom = nullptr, *addressFrom = nullptr, *mobileFrom = nullptr,
                        *businessFrom = nullptr, *phoneFrom = nullptr, *emailFrom = nullptr, *birthdayFrom = nullptr,
                        *genderFrom = nullptr, *photoFrom = nullptr;
};

void note(Person& p, const QString& label, const QString& value) {
    if (!value.trimmed().isEmpty()) p.notes.append(label + QStringLiteral(": ") + value.trimmed());
}

// A column's property's own label kept as written ("Phone label: Γραφείο 2",
// "Mobile label: _$!<Mobile>!$_"), so that it goes out with it; and its
// group, where lines of that group are kept beside it ("E-mail group:
// item1": Proton's X-PM-ENCRYPT of the address).
void keepLabel(const VCard& card, Person& p, const QString& column, const VCardProperty* from) {
    if (!from || from->group.isEmpty()) return;
    for (const VCardProperty& label : card.properties)
        if (label.name == QLatin1String("X-ABLABEL") && label.group.compare(from->group, Qt::CaseInsensitive) == 0) {
            note(p, column + QStringLiteral(" label"), label.text());
            break;
        }
    for (const VCardProperty& other : card.properties)
        if (&other != from && other.name != QLatin1String("X-ABLABEL") && !describesTheCard(other) &&
            other.group.compare(from->group, Qt::CaseInsensitive) == 0 &&
            !(other.name == QLatin1String("TEL") || other.name == QLatin1String("EMAIL") ||
              other.name == QLatin1String("ADR"))) {
            note(p, column + QStringLiteral(" group"), from->group);
            return;
        }
}

// A column's property's parameters kept ("Phone parameters: TYPE=HOME,VOICE",
// "none" for a property that had none), where they are not those the export
// writes for the column anyway (`written`), so that it goes out as it came.
// VALUE says the value's form, which the export writes in 3.0's; an e-mail
// address is of type internet unless it says otherwise (RFC 2426).
void keepParameters(Person& p, const QString& field, const VCardProperty* from, const QString& written) {
    if (!from) return;
    VCardProperty said;
    for (const auto& param : from->params)
        if (param.first != QLatin1String("VALUE")) said.params.append(param);
    const auto words = [&](const QString& params) {
        QStringList out;
        for (const QString& each : params.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = each.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
            for (const QString& v : each.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!(field == QLatin1String("E-mail") && name == QLatin1String("TYPE") &&
                      v.compare(QLatin1String("INTERNET"), Qt::CaseInsensitive) == 0))
                    out.append(name + QLatin1Char('=') + v.trimmed().toUpper());
        }
        out.sort();
        out.removeDuplicates();
        return out;
    };
    const QString kept = groupAndParameters(said);
    if (words(QString(kept).replace(QStringLiteral("; "), QStringLiteral(";")).remove(QLatin1Char('"'))) == words(written))
        return;
    note(p, field + QStringLiteral(" parameters"), kept.isEmpty() ? QStringLiteral("none") : kept);
}

// A further phone or e-mail address in its line, which names the form it
// came in where the line alone would not bring it back as it came
// ("E-mail (EMAIL; item2; PREF=2): …").
void noteAsItCame(const VCard& card, Person& p, const VCardProperty& from, const QString& label, const QString& value) {
    const QString plain = label + QStringLiteral(": ") + value.trimmed();
    if (value.trimmed().isEmpty() || comesBackAs(plain, card, from)) return note(p, label, value);
    const QString formed = withItsForm(plain, from);
    p.notes.append(comesBackAs(formed, card, from) ? formed : plain);
}

// Fills a limited entry: cut to 30 characters, kept whole in Notes.
void setLimited(Person& p, QString& entry, const QString& value, const QString& label) {
    const QString v = value.trimmed();
    if (v.size() > kLongest) {
        entry = v.left(kLongest);
        note(p, label, v);
    } else {
        entry = v;
    }
}

QString joined(const QStringList& parts, const QString& separator = QStringLiteral(", ")) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
    return kept.join(separator);
}

QString gender(const QString& value) {
    const QString v = value.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (v == QLatin1String("f") || v == QLatin1String("female") || v == QLatin1String("woman") || v == QLatin1String("1"))
        return QStringLiteral("Female");
    if (v == QLatin1String("m") || v == QLatin1String("male") || v == QLatin1String("man") || v == QLatin1String("2"))
        return QStringLiteral("Male");
    return {};
}

bool labelled(const VCard& card, const VCardProperty& p, std::initializer_list<const char*> labels) {
    const QString label = card.labelOf(p);
    for (const char* l : labels)
        if (label.compare(QLatin1String(l), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString telValue(const VCardProperty& p) {
    QString v = p.text().trimmed();
    if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) v = v.mid(4);
    return v;
}

QString typesOf(const VCard& card, const VCardProperty& p) {
    const QString kind = lineKind(card, p);
    return kind.isEmpty() ? QString() : QStringLiteral(" (") + kind + QLatin1Char(')');
}

// The writers' forms of a wedding anniversary, and of a spouse.
bool isAnniversary(const VCard& card, const VCardProperty& v) {
    return v.name == QLatin1String("ANNIVERSARY") || v.name == QLatin1String("X-ANNIVERSARY") ||
           v.name == QLatin1String("X-EVOLUTION-ANNIVERSARY") || v.name == QLatin1String("X-KADDRESSBOOK-X-ANNIVERSARY") ||
           v.name == QLatin1String("X-MS-ANNIVERSARY") ||
           (v.name == QLatin1String("X-ABDATE") && labelled(card, v, {"Anniversary"})) || isAndroidAnniversary(v);
}

bool isSpouse(const VCard& card, const VCardProperty& v) {
    return (v.name == QLatin1String("RELATED") && v.hasType(QStringLiteral("SPOUSE"))) ||
           v.name == QLatin1String("X-EVOLUTION-SPOUSE") || v.name == QLatin1String("X-KADDRESSBOOK-X-SPOUSESNAME") ||
           v.name == QLatin1String("X-SPOUSE") || v.name == QLatin1String("X-MS-SPOUSE") ||
           (v.name == QLatin1String("X-ABRELATEDNAMES") && labelled(card, v, {"Spouse", "Husband", "Wife", "Partner"})) ||
           isAndroidSpouse(v);
}

// A spouse's or an anniversary's property as its line names it where it is
// a writer's own form ("X-ABRELATEDNAMES; item3"): the export writes it
// back in that form beside its own. Empty for the forms the export writes
// anyway.
QString writersForm(const VCardProperty& v) {
    static const QStringList own = {"X-EVOLUTION-SPOUSE", "X-EVOLUTION-ANNIVERSARY", "X-ANNIVERSARY", "ANNIVERSARY",
                                    "RELATED"};
    if (own.contains(v.name)) return {};
    const QString said = groupAndParameters(v);
    return said.isEmpty() ? v.name : v.name + QStringLiteral("; ") + said;
}
QString withForm(const QString& label, const QString& form) {
    return form.isEmpty() ? label : label + QStringLiteral(" (") + form + QLatin1Char(')');
}

// The text of an anniversary or a spouse (Android's within its entry).
QString anniversaryText(const VCardProperty& v) {
    return v.name == QLatin1String("X-ANDROID-CUSTOM") ? androidCustom(v).value : v.text().trimmed();
}
QString spouseText(const VCardProperty& v) { return anniversaryText(v); }

std::optional<DateParts> anniversaryOf(const VCardProperty& v) {
    return parseDate(anniversaryText(v), !v.param(QStringLiteral("X-APPLE-OMIT-YEAR")).isEmpty());
}

// The writers' gender properties, in the order they are read.
const char* const kGenders[] = {"GENDER", "X-GENDER", "X-KADDRESSBOOK-X-GENDER", "X-WAB-GENDER", "X-SEX"};

struct Person;
bool takenByAColumn(const VCard& card, const VCardProperty& v, const Person& p);

// (`today` is asked for once by a caller that maps many cards: the clock
// reads the time zone's file at every question.)
Person personOf(const VCard& card, const QDate& today = platform::clock::today()) {
    Person p;
    if (const VCardProperty* n = card.first(QStringLiteral("N"))) {
        p.nameFrom = n;
        const QStringList c = n->components();
        p.last = c.value(0).trimmed();
        p.first = c.value(1).trimmed();
        note(p, QStringLiteral("Other names"), c.value(2));
        note(p, QStringLiteral("Name prefix"), c.value(3));
        note(p, QStringLiteral("Name suffix"), c.value(4));
    }
    if (const VCardProperty* fn = card.first(QStringLiteral("FN"))) {
        p.fullName = fn->text().trimmed();
        p.fullNameFrom = fn;
    }
    // An organisation's card (Apple's X-ABShowAs:COMPANY, 4.0's KIND:org)
    // names it whole: its name is the last name, as a card of one name.
    const VCardProperty* showAs = card.first(QStringLiteral("X-ABSHOWAS"));
    p.organisation = card.kind() == QLatin1String("org") ||
                     (showAs && showAs->text().trimmed().compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0);
    if (p.organisation) {
        note(p, QStringLiteral("Kind"), QStringLiteral("organisation"));
        if (p.first.isEmpty() && p.last.isEmpty()) {
            const VCardProperty* org = card.first(QStringLiteral("ORG"));
            p.last = !p.fullName.isEmpty() ? p.fullName : org ? org->components().value(0).trimmed() : QString();
        }
    }
    if (p.first.isEmpty() && p.last.isEmpty() && !p.fullName.isEmpty()) {
        const qsizetype space = p.fullName.lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            p.first = p.fullName.left(space).trimmed();
            p.last = p.fullName.mid(space + 1).trimmed();
        } else {
            p.first = p.fullName;
        }
    }
    if (p.fullName.isEmpty()) p.fullName = joined({p.first, p.last}, QStringLiteral(" "));
    {
        const QString first = p.first, last = p.last;
        setLimited(p, p.first, first, QStringLiteral("First name"));
        setLimited(p, p.last, last, QStringLiteral("Last name"));
    }
    if (const VCardProperty* uid = card.first(QStringLiteral("UID"))) p.uid = uid->text().trimmed();

    // The card's own notes come first in Notes.
    QStringList ownNotes;
    for (const VCardProperty* n : card.all(QStringLiteral("NOTE"))) ownNotes.append(n->text());

    // The home address, else the first; an empty one fills no column.
    const auto addresses = card.all(QStringLiteral("ADR"));
    const auto given = [](const VCardProperty* a) { return !joined(a->components()).isEmpty(); };
    const VCardProperty* home = nullptr;
    for (const VCardProperty* a : addresses)
        if (given(a) && (a->hasType(QStringLiteral("HOME")) || labelled(card, *a, {"Home"}))) {
            home = a;
            break;
        }
    for (const VCardProperty* a : addresses)
        if (!home && given(a)) home = a;
    if (home) {
        p.addressFrom = home;
        const QStringList c = home->components();
        QStringList streetLines = c.value(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString street = streetLines.value(0);
        QStringList second;
        for (qsizetype i = 1; i < streetLines.size(); ++i) second.append(streetLines[i]);
        second.append(c.value(1));
        if (!c.value(0).trimmed().isEmpty()) second.append(c.value(0));
        setLimited(p, p.street, street, QStringLiteral("Street"));
        setLimited(p, p.secondAddress, joined(second), QStringLiteral("Address 2"));
        setLimited(p, p.city, c.value(3), QStringLiteral("City"));
        setLimited(p, p.province, c.value(4), QStringLiteral("State or province"));
        setLimited(p, p.postal, c.value(5), QStringLiteral("Postal code"));
        setLimited(p, p.country, c.value(6), QStringLiteral("Country"));
    }
    for (const VCardProperty* a : addresses)
        if (a != home) {
            const QStringList c = a->components();
            const QString street = joined({c.value(0), c.value(1), c.value(2).split(QLatin1Char('\n')).join(QStringLiteral(", "))});
            note(p, QStringLiteral("Address") + typesOf(card, *a),
                 addressLine({street, c.value(3), c.value(4), c.value(5), c.value(6)}));
        }

    // Telephones by kind; the rest into Notes.
    const auto phones = card.all(QStringLiteral("TEL"));
    QList<const VCardProperty*> left = phones;
    // A label says the kind only in the words saysTheKind() knows.
    auto isMobile = [&](const VCardProperty* t) {
        return t->hasType(QStringLiteral("CELL")) || labelled(card, *t, {"Mobile", "iPhone", "Cell"});
    };
    auto isFaxOrPager = [&](const VCardProperty* t) {
        return t->hasType(QStringLiteral("FAX")) || t->hasType(QStringLiteral("PAGER")) ||
               labelled(card, *t, {"HomeFAX", "WorkFAX", "Fax", "Pager"});
    };
    auto isWork = [&](const VCardProperty* t) {
        return t->hasType(QStringLiteral("WORK")) || labelled(card, *t, {"Work", "Office", "Business"});
    };
    auto isHome = [&](const VCardProperty* t) { return t->hasType(QStringLiteral("HOME")) || labelled(card, *t, {"Home"}); };
    auto take = [&](QString& entry, const VCardProperty*& from, const std::function<bool(const VCardProperty*)>& fits) {
        for (const VCardProperty* t : left)
            if (!isFaxOrPager(t) && fits(t)) {
                entry = telValue(*t);
                from = t;
                left.removeOne(t);
                return;
            }
    };
    take(p.mobile, p.mobileFrom, isMobile);
    take(p.business, p.businessFrom, [&](const VCardProperty* t) { return isWork(t) && !isMobile(t); });
    take(p.phone, p.phoneFrom, [&](const VCardProperty* t) { return isHome(t) && !isMobile(t); });
    if (p.phone.isEmpty())
        take(p.phone, p.phoneFrom, [&](const VCardProperty* t) { return !isMobile(t) && !isWork(t); });
    for (const VCardProperty* t : left) noteAsItCame(card, p, *t, QStringLiteral("Phone") + typesOf(card, *t), telValue(*t));
    keepLabel(card, p, QStringLiteral("Mobile"), p.mobileFrom);
    keepLabel(card, p, QStringLiteral("Business"), p.businessFrom);
    keepLabel(card, p, QStringLiteral("Phone"), p.phoneFrom);

    // The first address given; the rest into Notes.
    for (const VCardProperty* email : card.all(QStringLiteral("EMAIL"))) {
        QString address = email->text().trimmed();
        if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) address = address.mid(7);
        if (p.email.isEmpty()) {
            p.email = address.trimmed();
            p.emailFrom = email;
        } else
            noteAsItCame(card, p, *email, QStringLiteral("E-mail") + typesOf(card, *email), address);
    }
    keepLabel(card, p, QStringLiteral("E-mail"), p.emailFrom);
    // The parameters the export writes for each column's property.
    keepParameters(p, QStringLiteral("Name"), p.organisation ? nullptr : p.nameFrom, {});
    keepParameters(p, QStringLiteral("Full name"), p.fullNameFrom, {});
    keepParameters(p, QStringLiteral("Address"), p.addressFrom, QStringLiteral("TYPE=home"));
    keepParameters(p, QStringLiteral("Mobile"), p.mobileFrom, QStringLiteral("TYPE=cell"));
    keepParameters(p, QStringLiteral("Business"), p.businessFrom, QStringLiteral("TYPE=work"));
    const bool phoneLabelled = std::any_of(p.notes.cbegin(), p.notes.cend(), [](const QString& line) {
        return line.startsWith(QLatin1String("Phone label: "));
    });
    keepParameters(p, QStringLiteral("Phone"), p.phoneFrom, phoneLabelled ? QString() : QStringLiteral("TYPE=home"));
    keepParameters(p, QStringLiteral("E-mail"), p.emailFrom, {});

    // Birthday.
    if (const VCardProperty* bday = card.first(QStringLiteral("BDAY"))) {
        p.birthdayFrom = bday;
        const bool appleNoYear = !bday->param(QStringLiteral("X-APPLE-OMIT-YEAR")).isEmpty();
        const auto date = parseDate(bday->text(), appleNoYear);
        bool leftOut = !date;
        if (date) p.birth = acceptedDate(*date, leftOut, today);
        // The text an export could not give BDAY (a year 0, a day the year
        // lacks) came back beside it.
        const VCardProperty* asItWas = card.first(QStringLiteral("X-KINFOLIO-BDAY"));
        if (asItWas) note(p, QStringLiteral("Birthday"), asItWas->text());
        else if (leftOut) note(p, QStringLiteral("Birthday"), bday->text());
    }

    // Gender, or the writers' own gender properties.
    for (const char* name : kGenders) {
        const VCardProperty* g = card.first(QLatin1String(name));
        if (!g) continue;
        p.genderFrom = g;
        p.gender = gender(g->text());
        if (p.gender.isEmpty()) note(p, QStringLiteral("Gender"), g->text());
        break;
    }

    // The photo, inline; a web address is only mentioned.
    for (const VCardProperty* photo : card.all(QStringLiteral("PHOTO"))) {
        if (photo->data) {
            if (!p.photo && photo->data->size() > 0) {
                p.photo = photo->data;
                p.photoFrom = photo;
            }
        } else {
            note(p, QStringLiteral("Photo"), photo->text());
        }
    }

    // The anniversary and the spouse, in the forms each writer uses.
    for (const VCardProperty& v : card.properties) {
        if (isAnniversary(card, v) && !p.anniversary) {
            p.anniversaryForm = writersForm(v);
            p.anniversaryText = anniversaryText(v);
            p.anniversary = anniversaryOf(v);
            if (!p.anniversary) p.anniversary = DateParts{};
        }
        if (isSpouse(card, v) && !spouseText(v).isEmpty()) {
            if (p.spouses.isEmpty()) p.spouseForm = writersForm(v);
            if (!p.spouses.contains(spouseText(v))) p.spouses.append(spouseText(v));
        }
    }
    // A date is said in one form, whichever form the card wrote it in.
    if (p.anniversary && !p.anniversary->empty())
        p.anniversaryText = isoDate(p.anniversary->month, p.anniversary->day, p.anniversary->year);
    // An anniversary with no spouse makes no couple: it is kept in Notes.
    if (p.anniversary && p.spouses.isEmpty())
        note(p, withForm(QStringLiteral("Anniversary"), p.anniversaryForm), p.anniversaryText);

    // What has no column of its own, each property by its rule.
    p.notes += linesForTheRest(card, [&](const VCardProperty& v) { return takenByAColumn(card, v, p); }, &p.keptWhole);
    p.notes = ownNotes + p.notes;
    return p;
}

// Whether a property went onto a column of People (or the couple, or a line
// personOf writes itself): the name, the addresses, phones, e-mail
// addresses, photos and notes, the first birthday, gender and anniversary
// (and the same value again in another writer's form), and every spouse.
bool takenByAColumn(const VCard& card, const VCardProperty& v, const Person& p) {
    for (const char* always : {"ADR", "TEL", "EMAIL", "NOTE", "X-KINFOLIO-BDAY"})
        if (v.name == QLatin1String(always)) return true;
    // A photo beyond the first is kept whole, as any binary value.
    if (v.name == QLatin1String("PHOTO")) return &v == p.photoFrom || !v.data || v.data->size() == 0;
    if (v.name == QLatin1String("N") || v.name == QLatin1String("BDAY")) return &v == card.first(v.name);
    // Said by the line "Kind: organisation", and written again from it.
    if (v.name == QLatin1String("X-ABSHOWAS") && p.organisation) return true;
    if (isSpouse(card, v)) return true;
    if (isAnniversary(card, v)) {
        const auto date = anniversaryOf(v);
        return anniversaryText(v) == p.anniversaryText ||
               (date && p.anniversary && writtenDate(*date) == writtenDate(*p.anniversary));
    }
    const VCardProperty* firstGender = nullptr;
    for (const char* name : kGenders)
        if ((firstGender = card.first(QLatin1String(name)))) break;
    for (const char* name : kGenders)
        if (v.name == QLatin1String(name))
            return &v == firstGender || (!p.gender.isEmpty() && gender(v.text()) == p.gender);
    return false;
}

// A card of one name keeps it where the card put it; the other is filled
// with kNameNotGiven. Returns whether one was filled.
bool fillTheNameNotGiven(Person& p) {
    QString& missing = p.first.isEmpty() ? p.first : p.last;
    if (!missing.isEmpty()) return false;
    missing = QLatin1String(kNameNotGiven);
    return true;
}

// What a card of a kind other than a person stands for, as the summary says it.
QString kindSaid(const QString& kind) {
    if (kind == QLatin1String("group")) return QStringLiteral("a group");
    if (kind == QLatin1String("org")) return QStringLiteral("an organisation");
    if (kind == QLatin1String("location")) return QStringLiteral("a place");
    return QStringLiteral("a card of kind ") + kind;
}

QString notesText(const Person& p) { return p.notes.join(QLatin1Char('\n')); }

QVariant stored(const QString& text) { return text.trimmed().isEmpty() ? QVariant() : QVariant(text); }

void makeKeptValuesTable(platform::Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS KeptValues (KeptID INTEGER PRIMARY KEY AUTOINCREMENT, PeopleID INTEGER NOT NULL, "
            "Name TEXT NOT NULL, GroupName TEXT, Params TEXT, MediaType TEXT, Data BLOB)");
    db.exec("CREATE INDEX IF NOT EXISTS KeptValuesOfPerson ON KeptValues (PeopleID)");
    db.exec("CREATE TRIGGER IF NOT EXISTS KeptValuesGoWithThePerson AFTER DELETE ON People "
            "BEGIN DELETE FROM KeptValues WHERE PeopleID = old.PeopleID; END");
}

// Keeps a binary value of a person's card whole, with its group and
// parameters, to go out as it came.
void keepWhole(platform::Database& db, qint64 peopleId, const VCardProperty& v) {
    makeKeptValuesTable(db);
    const Bracket written = bracketOf(keptBracket(v));
    QString mediaType = v.mediaType;
    if (mediaType.isEmpty() && !v.param(QStringLiteral("TYPE")).isEmpty())
        mediaType = QStringLiteral("application/") + v.param(QStringLiteral("TYPE")).value(0).toLower();
    // A value given as a data: URI (4.0's form, no ENCODING) goes out as one:
    // its parameters say VALUE=uri.
    QByteArray params = written.params;
    if (v.param(QStringLiteral("ENCODING")).isEmpty() && !v.mediaType.isEmpty() &&
        !params.toUpper().contains("VALUE=URI"))
        params += QByteArray(params.isEmpty() ? "" : ";") + "VALUE=uri";
    db.exec("INSERT INTO KeptValues (PeopleID, Name, GroupName, Params, MediaType, Data) VALUES (?, ?, ?, ?, ?, ?)",
            {peopleId, v.name, stored(v.group), stored(QString::fromUtf8(params)), stored(mediaType),
             v.data->readAll()});
}

// One card taken in: its person's key once in the book, and what a couple needs.
struct Taken {
    qint64 peopleId = 0;
    bool added = false;
    QString first, last, fullName, uid, gender;
    QStringList spouses;
    std::optional<DateParts> anniversary;
    QString anniversaryText;
    QString notes;
    QString spouseForm, anniversaryForm;
};

bool names(const Taken& person, const QString& reference) {
    return namesPerson(reference, {person.first, person.last, person.fullName, {person.uid}});
}

QString shownName(const Taken& t) { return t.fullName.isEmpty() ? t.first + QLatin1Char(' ') + t.last : t.fullName; }

// While an import writes photos, this file in PeoplePics says so: a start or
// an import that finds it knows an import was cut short.
QString importUnderWay() { return QFileInfo(personPhotos::photoPath(0)).absolutePath() + QStringLiteral("/.import"); }

// A photo file whose key is past every key People has ever given belongs to
// nobody: an import killed before its commit left it. A key in the table
// counts as given even where the table's sequence was lost (another program
// emptied it, a repair could not read it), so no one's photo is taken.
void removePhotosOfNobody(platform::Database& db) {
    const qint64 last = db.scalar("SELECT max(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'People'), 0), "
                                  "COALESCE((SELECT max(PeopleID) FROM People), 0))")
                            .toLongLong();
    const QDir folder(QFileInfo(personPhotos::photoPath(0)).absolutePath());
    const QStringList files = folder.entryList({QStringLiteral("*.bmp")}, QDir::Files);
    for (const QString& name : files) {
        bool number = false;
        const qint64 id = QFileInfo(name).completeBaseName().toLongLong(&number);
        if (number && id > last) QFile::remove(folder.filePath(name));
    }
}

// A card's picture as the book keeps it: at most kLargestPhoto each way,
// opaque on white.
QImage keptPictureOf(QImage picture) {
    if (picture.width() > kLargestPhoto || picture.height() > kLargestPhoto)
        picture = picture.scaled(kLargestPhoto, kLargestPhoto, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (picture.format() != QImage::Format_RGB32) {
        QImage drawing(picture.size(), QImage::Format_RGB32);
        drawing.fill(Qt::white);
        QPainter painter(&drawing);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = drawing;
    }
    return picture;
}

// Keeps a card's picture (its bytes, or the file they are in) as the
// person's photo.
bool keepPhoto(const QByteArray& bytes, const QString& file, const QString& to) {
    QImage picture;
    if (file.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        picture = personPhotos::readPicture(&buffer);
    } else {
        picture = personPhotos::readPicture(file);
    }
    if (picture.isNull()) return false;
    picture = keptPictureOf(picture);
    QDir().mkpath(QFileInfo(to).absolutePath());
    return personPhotos::writeNewBitmap(to, picture);
}

// The photos of an import, kept on threads of their own while the cards are
// read and the rows written; removed again unless the import is committed.
class PhotoKeeper {
public:
    PhotoKeeper() { m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 6)); }
    ~PhotoKeeper() {
        m_pool.clear();
        m_pool.waitForDone();
        if (!m_kept)
            for (const auto& job : m_jobs) QFile::remove(job->target);
        if (m_marked) QFile::remove(importUnderWay());
    }
    void add(qint64 peopleId, std::shared_ptr<platform::exchange::VCardBinary> data) {
        if (!m_marked) {
            QDir().mkpath(QFileInfo(importUnderWay()).absolutePath());
            QFile mark(importUnderWay());
            m_marked = mark.open(QIODevice::WriteOnly) && mark.flush();
        }
        auto job = std::make_shared<Job>();
        job->peopleId = peopleId;
        job->target = personPhotos::photoPath(peopleId);
        job->data = std::move(data);
        m_jobs.append(job);
        // The worker decodes a photo held in memory, or reads the file it
        // is in by its name: the file itself is let go here, once the worker
        // is done with it.
        m_pool.start([job, inMemory = job->data->inMemory() ? job->data : nullptr, file = job->data->fileName()] {
            job->ok = keepPhoto(inMemory ? inMemory->bytes() : QByteArray(), file, job->target);
            job->done = true;
        });
        for (const auto& j : m_jobs)
            if (j->done && j->data) j->data.reset();
    }
    // Waits until at most `most` photos are still to be kept, asking `goOn`
    // between waits; false when it says no.
    bool waitUntilAtMost(int most, const std::function<bool()>& goOn) {
        for (;;) {
            int waiting = 0;
            for (const auto& j : m_jobs)
                if (!j->done) ++waiting;
            if (waiting <= most) return true;
            if (!goOn()) return false;
            m_pool.waitForDone(5);
        }
    }
    // The people whose photo could not be read.
    QList<qint64> failed() const {
        QList<qint64> out;
        for (const auto& j : m_jobs)
            if (j->done && !j->ok) out.append(j->peopleId);
        return out;
    }
    void keep() { m_kept = true; }
    // Flushes the photo folder to the disk (each photo was flushed as it was
    // written), on a thread, asking `goOn` while it waits; false when it
    // says no (the flush still ends first).
    bool flushToDisk(const std::function<bool()>& goOn) {
        if (m_jobs.isEmpty()) return true;
        auto flushed = std::make_shared<std::atomic<bool>>(false);
        m_pool.start([flushed] {
            personPhotos::flushPhotoFolder();
            *flushed = true;
        });
        bool going = true;
        while (!*flushed) {
            going = going && goOn();
            m_pool.waitForDone(5);
        }
        return going;
    }

private:
    struct Job {
        qint64 peopleId = 0;
        QString target;
        std::shared_ptr<platform::exchange::VCardBinary> data;
        std::atomic<bool> done = false;
        bool ok = false;
    };
    QThreadPool m_pool;
    QList<std::shared_ptr<Job>> m_jobs;
    bool m_kept = false;
    bool m_marked = false;
};

// A person as the import compares them with the people of the book: first
// and last name without regard to case, and the birthday.
QString personKey(const QString& first, const QString& last, const DateParts& birth) {
    return QStringList{first.trimmed().toCaseFolded(), last.trimmed().toCaseFolded(), birth.month.toCaseFolded(), birth.day, birth.year}
        .join(QChar(0x1f));
}

// An import cancelled once its cards were read.
struct Cancelled {};

// Couples are recorded in batches, the window given its events between them.
constexpr int kCouplesInABatch = 200;

// The cards that name a spouse, by each reference that may mean them: their
// full name, first and last name, and UID.
PeopleByReference byReference(const QList<Taken>& taken) {
    PeopleByReference index;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const Taken& t = taken[i];
        if (t.spouses.isEmpty()) continue;  // a partner names the other back
        index.add(i, {t.first, t.last, t.fullName, {t.uid}});
    }
    return index;
}

// The partner of card i: a card of this import, not yet in a couple, that
// card i names and that names it back; -1 where there is none.
qsizetype partnerOf(const QList<Taken>& taken, qsizetype i, const PeopleByReference& index, const QList<bool>& done) {
    const Taken& a = taken[i];
    qsizetype partner = -1;
    for (const QString& s : a.spouses)
        for (const qint64 j : index.named(s)) {
            if (j == i || done[j] || partner >= 0) continue;
            for (const QString& back : taken[j].spouses)
                if (names(a, back)) partner = j;
        }
    return partner;
}

// Adds lines to the Notes of a person the import added.
void addToNotes(platform::Database& db, Taken& a, const QStringList& lines) {
    if (!a.added || lines.isEmpty()) return;
    const QString text = lines.join(QLatin1Char('\n'));
    a.notes = a.notes.isEmpty() ? text : a.notes + QLatin1Char('\n') + text;
    db.exec("UPDATE People SET Notes = ? WHERE PeopleID = ?", {a.notes, a.peopleId});
}

// The writer's own forms a couple made came in ("Spouse form: X-MS-SPOUSE"),
// for the export to write the couple in them too.
void keepCoupleForms(platform::Database& db, Taken& a) {
    QStringList lines;
    if (!a.spouseForm.isEmpty()) lines << QStringLiteral("Spouse form: ") + a.spouseForm;
    if (a.anniversary && !a.anniversaryForm.isEmpty()) lines << QStringLiteral("Anniversary form: ") + a.anniversaryForm;
    addToNotes(db, a, lines);
}

// The lines that keep a spouse and an anniversary that make no couple.
QStringList coupleLines(const Taken& a) {
    QStringList lines = {withForm(QStringLiteral("Spouse"), a.spouseForm) + QStringLiteral(": ") +
                         a.spouses.join(QStringLiteral(", "))};
    if (a.anniversary) lines << withForm(QStringLiteral("Anniversary"), a.anniversaryForm) + QStringLiteral(": ") + a.anniversaryText;
    return lines;
}

// A spouse and an anniversary that make no couple: kept in the person's
// Notes, where the import added the person.
void keepCoupleInNotes(platform::Database& db, Taken& a) { addToNotes(db, a, coupleLines(a)); }

// Whether a person in the book already keeps the lines of a couple not made
// in their Notes: an earlier import of the same card left it so, and it is
// not refused again.
bool keptInNotesBefore(platform::Database& db, const Taken& a) {
    if (a.added) return false;
    const QStringList notes =
        db.scalar("SELECT Notes FROM People WHERE PeopleID = ?", {a.peopleId}).toString().split(QLatin1Char('\n'));
    const QStringList lines = coupleLines(a);
    return std::all_of(lines.begin(), lines.end(), [&](const QString& line) { return notes.contains(line); });
}

// A card that names its partner in several forms may also name someone
// else (a second spouse property that disagrees): kept in Notes, where the
// import added the person.
void keepOtherSpouses(platform::Database& db, Taken& a, const Taken& partner) {
    QStringList others;
    for (const QString& s : a.spouses)
        if (!names(partner, s)) others << s;
    if (!others.isEmpty()) addToNotes(db, a, {QStringLiteral("Spouse: ") + others.join(QStringLiteral(", "))});
}

// Whether either is in a couple: made by this import, or in the book already.
bool inACouple(platform::Database& db, const Taken& a, const Taken& b, const QSet<qint64>& coupled) {
    if (coupled.contains(a.peopleId) || coupled.contains(b.peopleId)) return true;
    if (a.added && b.added) return false;
    return !db.rows("SELECT 1 FROM Ann WHERE Spouse1ID IN (?, ?) OR Spouse2ID IN (?, ?)",
                    {a.peopleId, b.peopleId, a.peopleId, b.peopleId})
                .isEmpty();
}

// Whether the book holds the two as a couple already (a file imported again).
bool coupleInTheBook(platform::Database& db, const Taken& a, const Taken& b) {
    if (a.added || b.added) return false;
    return !db.rows("SELECT 1 FROM Ann WHERE (Spouse1ID = ? AND Spouse2ID = ?) OR (Spouse1ID = ? AND Spouse2ID = ?)",
                    {a.peopleId, b.peopleId, b.peopleId, a.peopleId})
                .isEmpty();
}

// The couple two cards that name each other make, or why they make none.
struct CoupleOf {
    const Taken* wife = nullptr;
    const Taken* husband = nullptr;
    DateParts wedding;
    bool inTheBook = false;  // the book holds them as a couple already
    bool noGender = false;   // all is there but a gender to tell the wife from the husband
    QString whyNot;          // empty where the couple is made (or asked about)
};

CoupleOf coupleOf(platform::Database& db, const Taken& a, const Taken& b, const QSet<qint64>& coupled) {
    CoupleOf c;
    if (coupleInTheBook(db, a, b)) {
        c.inTheBook = true;
        return c;
    }
    const auto female = [](const Taken& t) { return t.gender == QLatin1String("Female"); };
    const auto male = [](const Taken& t) { return t.gender == QLatin1String("Male"); };
    c.wife = female(a) ? &a : female(b) ? &b : nullptr;
    c.husband = male(a) ? &a : male(b) ? &b : nullptr;
    const std::optional<DateParts> date = a.anniversary ? a.anniversary : b.anniversary;
    if (a.anniversary && b.anniversary && writtenDate(*a.anniversary) != writtenDate(*b.anniversary))
        c.whyNot = QStringLiteral("their cards give different wedding dates");
    else if (!date)
        c.whyNot = QStringLiteral("no wedding date is given");
    else if (inACouple(db, a, b, coupled))
        c.whyNot = QStringLiteral("one of them is already in a couple");
    if (!c.whyNot.isEmpty()) return c;
    bool leftOut = false;
    c.wedding = acceptedDate(*date, leftOut);
    if (c.wedding.empty()) {
        c.whyNot = QStringLiteral("the wedding date %1 is not a date that can be kept")
                       .arg(a.anniversary ? a.anniversaryText : b.anniversaryText);
    } else if (!c.wife || !c.husband || c.wife == c.husband) {
        // Two of one gender are left as they are; a card without one can be told.
        const bool sameGender = (female(a) && female(b)) || (male(a) && male(b));
        c.noGender = !sameGender;
        c.whyNot = QStringLiteral("a couple is a wife and a husband (Female and Male)");
    }
    return c;
}

// A couple whose cards give no gender, waiting for the answer that tells
// the wife from the husband.
struct Unanswered {
    Taken* a = nullptr;
    Taken* b = nullptr;
    DateParts wedding;
};

// Makes the couples the cards name both ways, each once, in batches with
// `goOn` asked between them (Cancelled when it says no); each couple not
// made is listed with why, its spouse and date kept in the partners' Notes.
// Couples that want only a gender are asked about together, once.
void makeCouples(platform::Database& db, QList<Taken>& taken, ImportSummary& summary, const std::function<bool()>& goOn,
                 const AskWifeAndHusband& ask) {
    const PeopleByReference index = byReference(taken);
    QList<bool> done(taken.size(), false);
    QList<anniversaries::NewCouple> batch;
    QSet<qint64> coupled;
    QList<Unanswered> unanswered;
    auto flush = [&] {
        anniversaries::recordCouples(db, batch);
        batch.clear();
        return goOn();
    };
    // A couple an earlier import of the same cards did not make is there
    // already where neither card adds a person and its lines are in Notes
    // (in both partners' where that import added both).
    auto keptBefore = [&](const Taken& a, const Taken& b) {
        return !a.added && !b.added && (keptInNotesBefore(db, a) || keptInNotesBefore(db, b));
    };
    auto notMade = [&](Taken& a, Taken& b, const QString& why) {
        if (keptBefore(a, b)) {
            ++summary.couplesAlreadyThere;
            return;
        }
        summary.couplesNotMade.append(shownName(a) + QStringLiteral(" and ") + shownName(b) + QStringLiteral(": ") + why);
        keepCoupleInNotes(db, a);
        keepCoupleInNotes(db, b);
    };
    auto made = [&](Taken& wife, Taken& husband, const DateParts& wedding) {
        keepOtherSpouses(db, wife, husband);
        keepOtherSpouses(db, husband, wife);
        keepCoupleForms(db, wife);
        keepCoupleForms(db, husband);
        coupled.insert(wife.peopleId);
        coupled.insert(husband.peopleId);
        batch.append({wife.peopleId, husband.peopleId, {wedding.month, wedding.day, wedding.year}});
        ++summary.couplesMade;
        if (batch.size() >= kCouplesInABatch && !flush()) throw Cancelled{};
    };
    for (qsizetype i = 0; i < taken.size(); ++i) {
        Taken& a = taken[i];
        if (done[i] || a.spouses.isEmpty()) continue;
        const qsizetype partner = partnerOf(taken, i, index, done);
        done[i] = true;
        if (partner < 0) {
            if (keptInNotesBefore(db, a)) {
                ++summary.couplesAlreadyThere;
                continue;
            }
            summary.couplesNotMade.append(
                QStringLiteral("%1 and %2: %2 is not in the file naming %1 back").arg(shownName(a), a.spouses.first()));
            keepCoupleInNotes(db, a);
            continue;
        }
        done[partner] = true;
        Taken& b = taken[partner];
        const CoupleOf couple = coupleOf(db, a, b, coupled);
        if (!couple.whyNot.isEmpty() && !couple.noGender) {
            notMade(a, b, couple.whyNot);
            continue;
        }
        if (couple.inTheBook) {
            ++summary.couplesAlreadyThere;
        } else if (couple.noGender && keptBefore(a, b)) {
            ++summary.couplesAlreadyThere;  // left as they were, not asked about again
        } else if (couple.noGender) {
            // Kept from other couples of this import while the question waits.
            coupled.insert(a.peopleId);
            coupled.insert(b.peopleId);
            unanswered.append({&a, &b, couple.wedding});
        } else {
            const bool aIsTheWife = couple.wife == &a;
            made(aIsTheWife ? a : b, aIsTheWife ? b : a, couple.wedding);
        }
    }
    if (!unanswered.isEmpty()) {
        QList<CoupleToAsk> questions;
        for (const Unanswered& u : unanswered) questions.append({shownName(*u.a), shownName(*u.b)});
        const QList<CoupleAnswer> answers = ask ? ask(questions) : QList<CoupleAnswer>();
        for (qsizetype i = 0; i < unanswered.size(); ++i) {
            const Unanswered& u = unanswered[i];
            const CoupleAnswer answer = answers.value(i, CoupleAnswer::LeaveAsTheyAre);
            if (answer == CoupleAnswer::LeaveAsTheyAre) {
                notMade(*u.a, *u.b,
                        ask ? QStringLiteral("their cards give no gender; left as they are")
                            : QStringLiteral("their cards give no gender; left as they are (an import in the window "
                                             "asks which is the wife and which the husband)"));
                continue;
            }
            Taken& wife = answer == CoupleAnswer::FirstIsTheWife ? *u.a : *u.b;
            Taken& husband = answer == CoupleAnswer::FirstIsTheWife ? *u.b : *u.a;
            db.exec("UPDATE People SET Gender = 'Female' WHERE PeopleID = ?", {wife.peopleId});
            db.exec("UPDATE People SET Gender = 'Male' WHERE PeopleID = ?", {husband.peopleId});
            made(wife, husband, u.wedding);
        }
    }
    if (!flush()) throw Cancelled{};
}

// A person's UID: a name-based UUID (version 5) of the row's key in the
// book's identity, so that the same person has the same UID in every export
// of the book, and no two books share one.
QByteArray cardUidBytes(const QUuid& book, qint64 peopleId) {
    return "urn:uuid:" + QUuid::createUuidV5(book, QByteArray::number(peopleId)).toByteArray(QUuid::WithoutBraces);
}

// The export's photos are JPEG at this quality: about the size a phone's
// photo came in, and no difference a person can see on the way back in.
constexpr int kPhotoQuality = 90;

QByteArray jpegOf(const QImage& picture) {
    QByteArray bytes;
    if (picture.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", kPhotoQuality)) bytes.clear();
    return bytes;
}

// The cards of an export on their way to the file, in the order of the keys.
// Each person's photo is made (read, written as JPEG in base64 and folded as
// a PHOTO property) on a thread of its own, begun ahead of the cards while
// the threads have fewer than two photos each to make and less than 16 MB of
// made photos wait to be written. The card that takes a photo is written up
// to it, and it and the cards after it are kept until the photo is ready (up
// to 8 MB of them) while the next rows are read and written, so a run of
// people with photos does not hold up the cards after it (those with no last
// name come first in the name order, and so are often given photos first).
class CardsInOrder : public QIODevice {
public:
    // `goOn` is asked every few milliseconds while a photo is waited for;
    // once it says no, nothing more is written (cancelled()).
    CardsInOrder(QIODevice& out, std::function<bool()> goOn) : m_out(out), m_goOn(std::move(goOn)) {
        m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 6));
        // Who has a photo: one look at the folder, not one per person.
        const QDir folder(QFileInfo(personPhotos::photoPath(0)).absolutePath());
        for (const QString& name : folder.entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
            bool number = false;
            const qint64 id = QFileInfo(name).completeBaseName().toLongLong(&number);
            if (number) m_ids.append(id);
        }
        std::sort(m_ids.begin(), m_ids.end());
        m_photos.resize(m_ids.size());
        m_parts.emplace_back();
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        beginAhead();
    }
    ~CardsInOrder() override {
        m_pool.clear();
        m_pool.waitForDone();
    }
    // Whether the person has a photo file. People come in the order of
    // their keys.
    bool hasPhoto(qint64 peopleId) {
        writeOut();
        // A photo of nobody (a key without a row) is passed over.
        for (; m_reached < m_ids.size() && m_ids[m_reached] < peopleId; ++m_reached) {
            if (const auto& photo = m_photos[m_reached]) {
                photo->wanted = false;  // not made, if not begun yet
                photo->done.wait(false);
                m_made -= photo->property.size();
                photo->property = QByteArray();
            }
        }
        beginAhead();
        return m_reached < m_ids.size() && m_ids[m_reached] == peopleId;
    }
    // The photo of the person hasPhoto() was asked about goes here: what has
    // been written so far is their card up to its photo.
    void photoHere() {
        m_parts.push_back({{}, photoAt(m_reached++)});
        m_parts.emplace_back();
    }
    // Writes out what is ready, in order; waits for the photo that holds the
    // cards up when more than 8 MB of them are kept. With `all`, writes out
    // everything, waiting for each photo.
    void writeOut(bool all = false) {
        while (!m_failed && !m_cancelled) {
            Part& front = m_parts.front();
            if (front.photo) {
                if (!front.photo->done) {
                    if (!all && m_kept <= kKept) return;
                    beginAhead();  // it may be the next to begin
                    if (!waitFor(*front.photo)) return;
                }
                put(front.photo->property);
                m_made -= front.photo->property.size();
                front.photo->property = QByteArray();
                beginAhead();
            } else {
                put(front.bytes);
                m_kept -= front.bytes.size();
                front.bytes.clear();
                if (m_parts.size() == 1) return;  // the part being written to
            }
            m_parts.pop_front();
        }
    }
    // Whether a write to the file failed (its error says why).
    bool failed() const { return m_failed; }
    bool cancelled() const { return m_cancelled; }

protected:
    qint64 writeData(const char* data, qint64 size) override {
        if (m_parts.size() == 1) {
            // Nothing waits for a photo: straight to the file.
            put(QByteArrayView(data, size));
        } else {
            m_parts.back().bytes.append(data, size);
            m_kept += size;
            writeOut();
        }
        return size;
    }
    qint64 readData(char*, qint64) override { return -1; }

private:
    struct Photo {
        QByteArray property;  // the folded PHOTO line, empty when there is no picture to be read
        std::atomic<bool> wanted = true;
        std::atomic<bool> done = false;
    };
    struct Part {
        QByteArray bytes;              // cards, or the start or end of one
        std::shared_ptr<Photo> photo;  // or a photo
    };
    static constexpr qint64 kKept = 8 * 1024 * 1024;   // cards kept waiting for a photo
    static constexpr qint64 kMade = 16 * 1024 * 1024;  // made photos waiting to be written

    // Waits for the photo to be made, asking m_goOn meanwhile; false once
    // it says no.
    bool waitFor(const Photo& photo) {
        while (!photo.done) {
            if (m_goOn && !m_goOn()) {
                m_cancelled = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void put(QByteArrayView bytes) {
        if (!m_failed && !bytes.isEmpty() && m_out.write(bytes.data(), bytes.size()) != bytes.size()) m_failed = true;
    }
    const std::shared_ptr<Photo>& photoAt(qsizetype index) {
        if (!m_photos[index]) m_photos[index] = std::make_shared<Photo>();
        return m_photos[index];
    }
    void beginAhead() {
        for (; m_begun < m_ids.size() && m_making < 2 * m_pool.maxThreadCount() && m_made < kMade; ++m_begun) {
            if (m_begun < m_reached && !m_photos[m_begun]) continue;  // passed over before it was begun
            ++m_making;
            m_pool.start([this, photo = photoAt(m_begun), path = personPhotos::photoPath(m_ids[m_begun])] {
                const QByteArray jpeg = photo->wanted ? jpegOf(personPhotos::readPicture(path)) : QByteArray();
                if (!jpeg.isEmpty()) {
                    QBuffer line(&photo->property);
                    line.open(QIODevice::WriteOnly);
                    platform::exchange::VCardWriter(line).base64("PHOTO", "image/jpeg", jpeg.toBase64());
                }
                m_made += photo->property.size();
                --m_making;
                photo->done = true;
                photo->done.notify_all();
            });
        }
    }

    QIODevice& m_out;
    std::function<bool()> m_goOn;
    bool m_failed = false;
    bool m_cancelled = false;
    std::deque<Part> m_parts;  // the last is the one being written to
    qint64 m_kept = 0;         // bytes of cards kept
    QList<qint64> m_ids;       // the people with a photo file, in order
    QList<std::shared_ptr<Photo>> m_photos;  // the same, once begun or reached
    qsizetype m_begun = 0;                   // photos begun (or passed over)
    qsizetype m_reached = 0;                 // photos whose person's card has been reached
    std::atomic<int> m_making = 0;           // photos begun and not yet made
    std::atomic<qint64> m_made = 0;          // bytes of photos made and not yet written
    QThreadPool m_pool;
};

// The properties a person's Notes hold as labelled lines, then the rest of
// the note; a property with an Apple label goes in a group of its own.
// The groups of one card: those its lines name, and new ones ("itemN")
// for a label that came in none of them.
class CardGroups {
public:
    explicit CardGroups(const NotesOut& notes) {
        for (const NoteProperty& p : notes.properties)
            if (!p.group.isEmpty()) m_named.insert(p.group.toLower());
        for (const QString& g : notes.columnGroups) m_named.insert(g.toLower());
        for (const CoupleLine& c : notes.spouses) m_named.insert(c.group.toLower());
        for (const CoupleLine* c : {&notes.anniversary, &notes.spouseForm, &notes.anniversaryForm})
            m_named.insert(c->group.toLower());
    }
    // The prefix ("item3.") of a property in `group`, or in a new group
    // where it has a label but no group; empty where it needs none.
    QByteArray prefix(const QString& group, const QString& label) {
        if (!group.isEmpty()) return group.toUtf8() + '.';
        if (label.isEmpty()) return {};
        QString fresh;
        do fresh = QStringLiteral("item%1").arg(++m_last);
        while (m_named.contains(fresh));
        return fresh.toUtf8() + '.';
    }
    // A group the card keeps for a value of its own: no new one takes its name.
    void reserve(const QString& group) { m_named.insert(group.toLower()); }
    // Writes the label once for its group.
    void label(platform::exchange::VCardWriter& writer, const QByteArray& prefix, const QString& label) {
        if (label.isEmpty() || prefix.isEmpty() || m_labelled.contains(prefix.toLower())) return;
        m_labelled.insert(prefix.toLower());
        writer.start(prefix + "X-ABLabel").text(label.toUtf8()).done();
    }

private:
    QSet<QString> m_named;
    QSet<QByteArray> m_labelled;
    int m_last = 0;
};

// The properties a person's Notes hold as labelled lines, each in its group
// (one of its own where it has an Apple label), then the rest of the note.
void writeNoteProperties(platform::exchange::VCardWriter& writer, const NotesOut& notes, CardGroups& groups) {
    for (const NoteProperty& p : notes.properties) {
        const QByteArray item = groups.prefix(p.group, p.label);
        writer.property(item + p.name, p.value.toUtf8(), p.params);
        groups.label(writer, item, p.label);
    }
    if (!notes.note.isEmpty()) writer.start("NOTE").text(notes.note.toUtf8()).done();
}

// A stored name as a card gives it: the fill of a name a card did not give
// is left out.
QByteArrayView givenName(QByteArrayView stored) { return stored == QByteArrayView(kNameNotGiven) ? QByteArrayView() : stored; }

// A date in a form vCard 3.0 readers take: 1975-03-15, or without a year
// Apple's 1604-03-15 with X-APPLE-OMIT-YEAR=1604 (1604 was a leap year, so
// 29 February is a day in it); what is known of a date with no month or day
// in 4.0's forms (1975-03, --03, ---15, 1975), which only Kinfolio reads back.
struct WrittenDate {
    QByteArray value, params;
    bool empty() const { return value.isEmpty(); }
};
WrittenDate writtenDate30(QByteArrayView monthName, QByteArrayView dayText, QByteArrayView yearText) {
    const int month = monthNumber(monthName);
    const auto day = wholeNumber(dayText);
    const auto year = wholeNumber(yearText);
    char out[40];
    if (month && day && year)
        return {QByteArray(out, std::max(std::snprintf(out, sizeof out, "%04d-%02d-%02d", *year, month, *day), 0)), {}};
    if (month && day)
        return {QByteArray(out, std::max(std::snprintf(out, sizeof out, "1604-%02d-%02d", month, *day), 0)),
                "X-APPLE-OMIT-YEAR=1604"};
    return {writtenDate(monthName, dayText, yearText), {}};
}

// A spouse's name in the writer's own form it came in (`form`, in its group).
void writeSpouseInItsForm(platform::exchange::VCardWriter& writer, const CoupleLine& form, const QByteArray& name,
                          CardGroups& groups) {
    if (form.form == QLatin1String("X-ABRELATEDNAMES")) {
        const QByteArray item = groups.prefix(form.group, QStringLiteral("_$!<Spouse>!$_"));
        writer.start(item + "X-ABRELATEDNAMES", form.params).text(name).done();
        groups.label(writer, item, QStringLiteral("_$!<Spouse>!$_"));
    } else if (form.form == QLatin1String("X-ANDROID-CUSTOM")) {
        writer.start("X-ANDROID-CUSTOM").raw("vnd.android.cursor.item/relation;").text(name).raw(";14;;;;;;;;;;;;;").done();
    } else if (!form.form.isEmpty()) {
        writer.start(form.form.toUtf8(), form.params).text(name).done();
    }
}

// A wedding date in the writer's own form it came in: `date` as a 3.0 card
// writes it, `text` where it is no date (Android's entry keeps its text).
void writeAnniversaryInItsForm(platform::exchange::VCardWriter& writer, const CoupleLine& form, const WrittenDate& date,
                               bool isDate, const QString& text, CardGroups& groups) {
    const QByteArray params = form.params.isEmpty() || date.params.isEmpty() ? form.params + date.params
                                                                             : form.params + ';' + date.params;
    const auto property = [&](const QByteArray& name) {
        if (isDate) writer.property(name, date.value, params);
        else writer.start(name, form.params).text(date.value).done();
    };
    if (form.form == QLatin1String("X-ABDATE")) {
        const QByteArray item = groups.prefix(form.group, QStringLiteral("_$!<Anniversary>!$_"));
        property(item + "X-ABDATE");
        groups.label(writer, item, QStringLiteral("_$!<Anniversary>!$_"));
    } else if (form.form == QLatin1String("X-ANDROID-CUSTOM")) {
        writer.start("X-ANDROID-CUSTOM").raw("vnd.android.cursor.item/contact_event;").text(text.toUtf8())
            .raw(";1;;;;;;;;;;;;;").done();
    } else if (!form.form.isEmpty()) {
        property(form.form.toUtf8());
    }
}

// The spouse and the wedding date of a couple not made, as its lines keep
// them: in the writer's form each came in, then in the forms a made couple
// goes out in (3.0's, which GNOME and khard read), all saying the same.
void writeCoupleNotMade(platform::exchange::VCardWriter& writer, const NotesOut& notes, CardGroups& groups) {
    for (const CoupleLine& line : notes.spouses)
        for (const QString& spouse : line.value.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QByteArray name = spouse.toUtf8();
            writeSpouseInItsForm(writer, line, name, groups);
            writer.start("X-EVOLUTION-SPOUSE").text(name).done();
        }
    const CoupleLine& wedding = notes.anniversary;
    if (wedding.value.isEmpty()) return;
    const auto parts = parseDate(wedding.value, false);
    WrittenDate date{wedding.value.toUtf8(), {}};
    if (parts) {
        date = writtenDate30(parts->month.toUtf8(), parts->day.toUtf8(), parts->year.toUtf8());
        if (date.empty()) date = {wedding.value.toUtf8(), {}};
    }
    writeAnniversaryInItsForm(writer, wedding, date, parts.has_value(), wedding.value, groups);
    for (const char* name : {"X-EVOLUTION-ANNIVERSARY", "X-ANNIVERSARY"}) {
        if (parts) writer.property(name, date.value, date.params);
        else writer.start(name).text(date.value).done();
    }
}

// The same on UTF-8 text, at no cost for a name in ASCII.
QByteArray fullNameBytes(QByteArrayView first, QByteArrayView last) {
    const auto ascii = [](QByteArrayView text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
    };
    if (ascii(first) && ascii(last)) {
        QByteArray name = first.toByteArray();
        if (!first.isEmpty() && !last.isEmpty()) name += ' ';
        return name += last;
    }
    return fullName(QString::fromUtf8(first), QString::fromUtf8(last)).toUtf8();
}

// Writes every person as a card, telling `progress` after each; false where
// the database could not be read or the progress said to stop (`cancelled`).
bool writeCards(platform::Database& db, const QUuid& book, QIODevice& out, int& count, const ExportProgress& progress,
                bool& cancelled) {
    qint64 total = 0;
    CardsInOrder cards(out, [&] { return !progress || progress(count, total); });
    platform::exchange::VCardWriter writer(cards);
    platform::ReadTransaction read(db);
    struct Spouse {
        qint64 id;
        QByteArray name;
    };
    QHash<qint64, Spouse> spouseOf;
    for (const QVariantList& row :
         db.rows("SELECT Spouse1ID, Spouse2ID, w.FirstName, w.LastName, h.FirstName, h.LastName FROM Ann "
                 "JOIN People AS w ON w.PeopleID = Spouse1ID JOIN People AS h ON h.PeopleID = Spouse2ID")) {
        const qint64 wife = row.value(0).toLongLong(), husband = row.value(1).toLongLong();
        spouseOf.insert(wife, {husband, fullName(row.value(4).toString(), row.value(5).toString()).toUtf8()});
        spouseOf.insert(husband, {wife, fullName(row.value(2).toString(), row.value(3).toString()).toUtf8()});
    }
    total = db.scalar("SELECT COUNT(*) FROM People").toLongLong();
    struct Kept {
        QByteArray name, group, params, mediaType, data;
    };
    QHash<qint64, QList<Kept>> keptOf;
    if (!db.rows("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'KeptValues'").isEmpty())
        for (const QVariantList& row :
             db.rows("SELECT PeopleID, Name, GroupName, Params, MediaType, Data FROM KeptValues ORDER BY KeptID"))
            keptOf[row.value(0).toLongLong()].append({row.value(1).toString().toUtf8(), row.value(2).toString().toUtf8(),
                                                      row.value(3).toString().toUtf8(), row.value(4).toString().toUtf8(),
                                                      row.value(5).toByteArray()});
    platform::Statement people(db,
                               "SELECT PeopleID, FirstName, LastName, Street, SecondAddress, City, Province, Postal, "
                               "Country, Phone, Mobile, Business, Email, Notes, BirthMonth, BirthDate, BirthYear, "
                               "Gender, AnnMonth, AnnDate, AnnYear FROM People ORDER BY PeopleID");
    auto bytes = [&](int column) { return people.text(column); };
    auto date = [&](int month, int day, int year) { return writtenDate30(bytes(month), bytes(day), bytes(year)); };
    // The columns an import cuts to fit, by the label of the line that keeps
    // a value whole.
    static const QHash<QString, int> cutColumns = {{"First name", 1}, {"Last name", 2}, {"Street", 3}, {"Address 2", 4},
                                                    {"City", 5}, {"State or province", 6}, {"Postal code", 7},
                                                    {"Country", 8}};
    const auto columnOf = [&](const QString& label) { return QString::fromUtf8(bytes(cutColumns.value(label))); };
    QHash<int, QByteArray> whole;
    // A column's value, whole where Notes keep it so.
    const auto full = [&](int column) {
        const auto kept = whole.constFind(column);
        return kept == whole.cend() ? bytes(column) : QByteArrayView(*kept);
    };
    while (people.step()) {
        const qint64 id = people.integer(0);
        const NotesOut notes = propertiesOfNotes(QString::fromUtf8(bytes(13)), columnOf);
        whole.clear();
        for (auto w = notes.whole.cbegin(); w != notes.whole.cend(); ++w) whole.insert(cutColumns.value(w.key()), w->toUtf8());
        writer.begin();
        writer.property("UID", cardUidBytes(book, id));
        const QByteArrayView first = givenName(full(1)), last = givenName(full(2));
        // A column's property with the parameters it came with, else `written`.
        const auto params = [&](const char* field, const char* written) {
            const auto kept = notes.columnParams.constFind(QLatin1String(field));
            return kept == notes.columnParams.cend() ? QByteArrayView(written) : QByteArrayView(*kept);
        };
        if (!notes.fullName.isEmpty())
            writer.start("FN", params("Full name", "")).text(notes.fullName.toUtf8()).done();
        else if (!notes.prefix.isEmpty() || !notes.otherNames.isEmpty() || !notes.suffix.isEmpty())
            writer.start("FN", params("Full name", ""))
                .text(composedFullName({QString::fromUtf8(last), QString::fromUtf8(first), notes.otherNames, notes.prefix,
                                        notes.suffix}).toUtf8())
                .done();
        else
            writer.start("FN", params("Full name", "")).text(fullNameBytes(first, last)).done();
        if (notes.organisation) {
            // An organisation as Apple writes one: its name in FN and ORG.
            writer.property("N", ";;;;");
            writer.property("X-ABShowAs", "COMPANY");
            if (!notes.hasOrganisation) writer.start("ORG").text(fullNameBytes(first, last)).done();
        } else {
            writer.start("N", params("Name", "")).text(last).raw(";").text(first).raw(";").text(notes.otherNames.toUtf8()).raw(";")
                .text(notes.prefix.toUtf8()).raw(";").text(notes.suffix.toUtf8()).done();
        }
        bool address = false;
        for (int c = 3; c <= 8; ++c) address = address || !bytes(c).trimmed().isEmpty();
        if (address) {
            writer.start("ADR", params("Address", "TYPE=home")).raw(";").text(full(4)).raw(";").text(full(3));
            for (int c = 5; c <= 8; ++c) writer.raw(";").text(full(c));
            writer.done();
        }
        CardGroups groups(notes);
        for (const Kept& k : keptOf.value(id)) groups.reserve(QString::fromUtf8(k.group));
        // A column's value with its own label and in its group, as it came;
        // a labelled phone with no type the label did not say.
        const auto column = [&](int c, const char* name, const char* written, const QString& which) {
            if (bytes(c).isEmpty()) return;
            const QString label = notes.columnLabels.value(which);
            const QByteArray item = groups.prefix(notes.columnGroups.value(which), label);
            const auto kept = notes.columnParams.constFind(which);
            const QByteArrayView typed = kept != notes.columnParams.cend()    ? QByteArrayView(*kept)
                                         : label.isEmpty() || c != 9 ? QByteArrayView(written)
                                                                      : QByteArrayView();
            writer.start(item + name, typed).text(bytes(c)).done();
            groups.label(writer, item, label);
        };
        column(10, "TEL", "TYPE=cell", QStringLiteral("Mobile"));
        column(11, "TEL", "TYPE=work", QStringLiteral("Business"));
        column(9, "TEL", "TYPE=home", QStringLiteral("Phone"));
        column(12, "EMAIL", "TYPE=internet", QStringLiteral("E-mail"));
        // The birthday in the form every reader takes; the card's own text,
        // where the columns keep only part of it, beside it.
        const WrittenDate birthday = date(14, 15, 16);
        if (!birthday.empty()) writer.property("BDAY", birthday.value, birthday.params);
        if (!notes.birthday.isEmpty() && notes.birthday.toUtf8() != birthday.value)
            writer.start("X-KINFOLIO-BDAY").text(notes.birthday.toUtf8()).done();
        if (bytes(17) == "Female") {
            writer.property("GENDER", "F");
            writer.property("X-GENDER", "Female");
        } else if (bytes(17) == "Male") {
            writer.property("GENDER", "M");
            writer.property("X-GENDER", "Male");
        }
        if (const auto spouse = spouseOf.constFind(id); spouse != spouseOf.cend()) {
            // First in the writer's own forms the couple came in, so that an
            // import of this card finds them first and keeps them again.
            writeSpouseInItsForm(writer, notes.spouseForm, spouse->name, groups);
            if (const WrittenDate wedding = date(18, 19, 20); !wedding.empty())
                writeAnniversaryInItsForm(writer, notes.anniversaryForm, wedding, true,
                                          exchange::isoDate(QString::fromUtf8(bytes(18)), QString::fromUtf8(bytes(19)),
                                                            QString::fromUtf8(bytes(20))),
                                          groups);
            if (const WrittenDate wedding = date(18, 19, 20); !wedding.empty()) {
                writer.property("X-ANNIVERSARY", wedding.value, wedding.params);
                writer.property("X-EVOLUTION-ANNIVERSARY", wedding.value, wedding.params);
            }
            writer.start("X-EVOLUTION-SPOUSE").text(spouse->name).done();
            writer.property("RELATED", cardUidBytes(book, spouse->id), "TYPE=spouse");
        }
        writeCoupleNotMade(writer, notes, groups);
        writeNoteProperties(writer, notes, groups);
        // Each value kept whole, with its group and parameters: as the data:
        // URI it came as, else in 3.0's binary form.
        for (const Kept& k : keptOf.value(id)) {
            const QByteArray item = k.group.isEmpty() ? QByteArray() : k.group + '.';
            if (QList<QByteArray> said = k.params.split(';'); said.removeIf([](const QByteArray& p) {
                    return p.compare("VALUE=uri", Qt::CaseInsensitive) == 0;
                }) > 0) {
                writer.property(item + k.name, "data:" + k.mediaType + ";base64," + k.data.toBase64(), said.join(';'));
                continue;
            }
            QByteArray params = k.params.isEmpty() ? QByteArray("ENCODING=b") : k.params + ";ENCODING=b";
            if (!k.params.toUpper().contains("TYPE=") && !k.mediaType.isEmpty())
                params += ";TYPE=" + k.mediaType.mid(k.mediaType.indexOf('/') + 1).toUpper();
            writer.property((k.group.isEmpty() ? QByteArray() : k.group + '.') + k.name, k.data.toBase64(), params);
        }
        if (cards.hasPhoto(id)) {
            writer.flush();
            cards.photoHere();
        }
        writer.end();
        if (cards.failed()) break;  // the write's own error says why
        ++count;
        if (cards.cancelled() || (progress && !progress(count, total))) {
            cancelled = true;
            return false;
        }
    }
    writer.flush();
    cards.writeOut(true);
    cancelled = cards.cancelled();
    return !cancelled;
}

}  // namespace

namespace {
// The first of a list's entries, one a line, and how many more there are: a
// file of thousands of broken cards still gives a summary that can be read.
constexpr qsizetype kListed = 20;
void listed(QStringList& lines, const QStringList& entries) {
    for (qsizetype i = 0; i < entries.size() && i < kListed; ++i) lines << QStringLiteral("  ") + entries[i];
    if (entries.size() > kListed) lines << QStringLiteral("  and %1 more").arg(entries.size() - kListed);
}
}  // namespace

QString ImportSummary::text(const QString& file) const {
    if (!refused.isEmpty()) return QStringLiteral("Nothing was imported from %1: %2.").arg(file, refused);
    if (cancelled) return QStringLiteral("The import from %1 was cancelled: nothing was imported.").arg(file);
    QStringList lines;
    lines << QStringLiteral("Imported from %1:").arg(file);
    lines << QStringLiteral("%1 added").arg(added == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 people").arg(added));
    lines << QStringLiteral("%1 already in the book").arg(alreadyThere == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(alreadyThere));
    lines << QStringLiteral("%1 made").arg(couplesMade == 1 ? QStringLiteral("1 couple") : QStringLiteral("%1 couples").arg(couplesMade));
    if (couplesAlreadyThere > 0)
        lines << QStringLiteral("%1 already in the book")
                     .arg(couplesAlreadyThere == 1 ? QStringLiteral("1 couple")
                                                   : QStringLiteral("%1 couples").arg(couplesAlreadyThere));
    // A heading that counts the entries ("1 card", "3 cards"), then the entries.
    const auto section = [&](const QStringList& entries, const char* one, const char* many, const char* heading) {
        if (entries.isEmpty()) return;
        const QString counted = entries.size() == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                                                    : QStringLiteral("%1 %2").arg(entries.size()).arg(QLatin1String(many));
        lines << QLatin1String(heading).arg(counted);
        listed(lines, entries);
    };
    section(couplesNotMade, "couple", "couples", "%1 not made:");
    const QByteArray oneNameHeading = QByteArray("%1 with one name, the other kept as \"") + kNameNotGiven + "\":";
    section(oneName, "card", "cards", oneNameHeading.constData());
    section(notPeople, "card", "cards", "%1 not of a person, not imported:");
    section(nameless, "card", "cards", "%1 with no name, not imported:");
    section(unreadable, "card", "cards", "%1 could not be read:");
    section(skippedLines, "line", "lines", "%1 could not be read, the rest of the card imported:");
    section(guessedCharsets, "line", "lines", "%1 read in a character set the card did not name:");
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A file that holds no vCard at all: nothing is read from it.
struct Refused {
    QString why;
};

// One import, in the steps a reader follows: each card read, mapped onto a
// person, compared with the people of the book (a double is counted, not
// added), and written, its photo kept on a thread of its own; then the
// couples the cards name, and the photos made sure of before the commit. All
// in one transaction: a cancel (Cancelled) or a file that holds no vCard
// (Refused) writes nothing, and the photos written for it are removed.
class ContactsImport {
public:
    ContactsImport(platform::Database& db, QFile& file, const ImportProgress& progress, const AskWifeAndHusband& ask)
        : m_db(db), m_total(file.size()), m_reader(file), m_progress(progress), m_ask(ask) {}

    ImportSummary run() {
        try {
            // The rows wait in memory, not in the file, while the photos are
            // written: a write of them mid-way would wait for the disk.
            const platform::ChangesKeptInMemory inMemory(m_db, kRowsInMemory);
            platform::Transaction transaction(m_db);
            if (QFile::exists(importUnderWay())) {
                removePhotosOfNobody(m_db);
                QFile::remove(importUnderWay());
            }
            m_inTheBook = peopleInTheBook();
            read();
            couples();
            keepPhotos();
            transaction.commit();
        } catch (const Cancelled&) {
            ImportSummary cancelled;
            cancelled.cancelled = true;
            return cancelled;
        } catch (const Refused& refused) {
            ImportSummary nothing;
            nothing.refused = refused.why;
            return nothing;
        }
        m_photos.keep();
        if (m_summary.added > 0 || m_summary.couplesMade > 0)
            modConvert::RebuildWhenChecked({modConvert::TotalAnn, modConvert::TotalBirthdays, modConvert::TotalAge});
        return m_summary;
    }

private:
    // The people in the book already, by name and birthday as a card is
    // compared, with their keys and genders.
    QHash<QString, std::pair<qint64, QString>> peopleInTheBook() {
        QHash<QString, std::pair<qint64, QString>> people;
        platform::Statement st(m_db, "SELECT PeopleID, FirstName, LastName, BirthMonth, BirthDate, BirthYear, Gender FROM People");
        auto text = [&](int column) { return QString::fromUtf8(st.text(column)); };
        while (st.step()) people.insert(personKey(text(1), text(2), {text(3), text(4), text(5)}), {st.integer(0), text(6)});
        return people;
    }

    // Read: every card of the file, each taken in as it is read.
    void read() {
        VCard card;
        bool any = false;
        while (m_reader.next(card)) {
            any = true;
            if (!goOn(m_reader.position())) throw Cancelled{};
            if (std::optional<Person> p = map(card)) take(*p);
        }
        if (!any && !m_reader.fileError().isEmpty()) throw Refused{m_reader.fileError()};
    }

    // Map: the card's person; none where the card cannot be read or names
    // nobody, each listed in the summary.
    std::optional<Person> map(const VCard& card) {
        if (!card.error.isEmpty()) {
            m_summary.unreadable.append(QStringLiteral("line %1: %2").arg(card.line).arg(card.error));
            return std::nullopt;
        }
        Person p = personOf(card, m_today);
        noteLinesLeftOrGuessed(card, p);
        if (const QString kind = card.kind(); !cardOfAPerson(kind)) {
            m_summary.notPeople.append(QStringLiteral("line %1 (%2): %3").arg(card.line).arg(p.fullName, kindSaid(kind)));
            return std::nullopt;
        }
        if (p.first.isEmpty() && p.last.isEmpty()) {
            m_summary.nameless.append(QStringLiteral("line %1").arg(card.line));
            return std::nullopt;
        }
        if (fillTheNameNotGiven(p)) m_summary.oneName.append(QStringLiteral("line %1: %2").arg(card.line).arg(p.fullName));
        return p;
    }

    // The card's lines left out or read in a guessed character set, each
    // with its line and the card's name.
    void noteLinesLeftOrGuessed(const VCard& card, const Person& p) {
        const QString who =
            !p.fullName.isEmpty() ? p.fullName : QStringList({p.first, p.last}).join(QLatin1Char(' ')).trimmed();
        const auto said = [&](const platform::exchange::VCardLineNote& n) {
            return who.isEmpty() ? QStringLiteral("line %1: %2").arg(n.line).arg(n.what)
                                 : QStringLiteral("line %1 (%2): %3").arg(n.line).arg(who, n.what);
        };
        for (const auto& n : card.skipped) m_summary.skippedLines.append(said(n));
        for (const auto& n : card.guessed) m_summary.guessedCharsets.append(said(n));
    }

    // A person taken in: written unless a double, and kept for the couples
    // where the card names a spouse.
    void take(Person& p) {
        if (p.organisation) p.spouses.clear();  // an organisation is no one's spouse: no gender is asked
        Taken t{0, false, p.first, p.last, p.fullName, p.uid, p.gender, p.spouses, p.anniversary, p.anniversaryText, {},
                p.spouseForm, p.anniversaryForm};
        const QString key = personKey(p.first, p.last, p.birth);
        if (!findDouble(key, t)) write(p, key, t);
        if (!t.spouses.isEmpty()) m_taken.append(t);
    }

    // Find doubles: whether the person is in the book already (an earlier
    // card of the file included); their key and gender then stand for the card's.
    bool findDouble(const QString& key, Taken& t) {
        const auto same = m_inTheBook.constFind(key);
        if (same == m_inTheBook.cend()) return false;
        ++m_summary.alreadyThere;
        t.peopleId = same->first;
        t.gender = same->second;
        return true;
    }

    // Write: the person's row, and their photo on a thread of its own, with
    // no more photos waiting than the threads can keep up with.
    void write(Person& p, const QString& key, Taken& t) {
        t.notes = notesText(p);
        m_db.exec("INSERT INTO People (FirstName, LastName, Street, SecondAddress, City, Province, Country, Postal, "
                  "Phone, Mobile, Business, Email, Notes, BirthMonth, BirthDate, BirthYear, Gender) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {p.first, p.last, stored(p.street), stored(p.secondAddress), stored(p.city), stored(p.province),
                   stored(p.country), stored(p.postal), stored(p.phone), stored(p.mobile), stored(p.business),
                   stored(p.email), stored(t.notes), stored(p.birth.month), stored(p.birth.day),
                   stored(p.birth.year), stored(p.gender)});
        t.peopleId = m_db.lastInsertId();
        t.added = true;
        for (const VCardProperty* v : p.keptWhole) keepWhole(m_db, t.peopleId, *v);
        m_inTheBook.insert(key, {t.peopleId, p.gender});
        ++m_summary.added;
        if (!p.photo) return;
        m_photos.add(t.peopleId, std::move(p.photo));
        if (!m_photos.waitUntilAtMost(kPhotosWaiting, [&] { return goOn(m_reader.position()); })) throw Cancelled{};
    }

    // Couples: those the cards of the file name both ways.
    void couples() {
        makeCouples(m_db, m_taken, m_summary, [&] { return goOn(m_total); }, m_ask);
    }

    // The photos all kept (a picture that could not be read said in the
    // person's Notes), and on the disk before the rows that name them.
    void keepPhotos() {
        const auto going = [&] { return goOn(m_total); };
        if (!m_photos.waitUntilAtMost(0, going)) throw Cancelled{};
        for (qint64 id : m_photos.failed())
            m_db.exec("UPDATE People SET Notes = COALESCE(Notes || char(10), '') || ? WHERE PeopleID = ?",
                      {QStringLiteral("Photo: the card's picture could not be read"), id});
        if (!m_photos.flushToDisk(going)) throw Cancelled{};
    }

    bool goOn(qint64 done) const { return !m_progress || m_progress(done, m_total); }

    platform::Database& m_db;
    const qint64 m_total;
    // Read on a thread of its own, from the start: the file is not touched
    // here while it lives.
    platform::exchange::VCardReadAhead m_reader;
    const ImportProgress& m_progress;
    const AskWifeAndHusband& m_ask;
    const QDate m_today = platform::clock::today();
    // Removed again, once the transaction is undone, unless the import is committed.
    PhotoKeeper m_photos;
    ImportSummary m_summary;
    QHash<QString, std::pair<qint64, QString>> m_inTheBook;
    QList<Taken> m_taken;  // the cards that name a spouse
};

}  // namespace

namespace {
// Couples to ask about, met inside an import's transaction: the import is
// undone, so that no lock on the file is held while the user thinks.
struct QuestionsWaiting {
    QList<CoupleToAsk> questions;
};
}  // namespace

// The question is never asked inside the import's transaction, which holds
// the file against every other writer (another program, the kept-current
// calendar file) for as long as the user takes. An import that meets
// couples to ask about is undone (its rows rolled back, its photos removed);
// the question is asked with nothing held; and the import runs again, whole,
// with the answers, each found by the couple it was given for (a couple the
// second run meets that was not asked about, which another program's change
// in between could make, is left as it is).
ImportSummary importContacts(platform::Database& db, const QString& path, const ImportProgress& progress,
                             const AskWifeAndHusband& ask) {
    ImportSummary summary;
    QFile file;
    if (!platform::openUserFile(file, path, &summary.refused)) return summary;
    if (!ask) return ContactsImport(db, file, progress, ask).run();
    QList<CoupleToAsk> asked;
    try {
        const AskWifeAndHusband later = [](const QList<CoupleToAsk>& questions) -> QList<CoupleAnswer> {
            throw QuestionsWaiting{questions};
        };
        return ContactsImport(db, file, progress, later).run();
    } catch (const QuestionsWaiting& waiting) {
        asked = waiting.questions;
    }
    const QList<CoupleAnswer> answers = ask(asked);
    QList<bool> used(asked.size(), false);
    const AskWifeAndHusband answered = [&](const QList<CoupleToAsk>& questions) {
        QList<CoupleAnswer> out;
        for (const CoupleToAsk& q : questions) {
            CoupleAnswer answer = CoupleAnswer::LeaveAsTheyAre;
            for (qsizetype i = 0; i < asked.size(); ++i)
                if (!used[i] && asked[i].first == q.first && asked[i].second == q.second) {
                    used[i] = true;
                    answer = answers.value(i, CoupleAnswer::LeaveAsTheyAre);
                    break;
                }
            out.append(answer);
        }
        return out;
    };
    if (!file.seek(0)) {
        summary.refused = file.errorString();
        return summary;
    }
    return ContactsImport(db, file, progress, answered).run();
}

void removePhotosOfAnImportCutShort(const QString& databasePath) {
    if (!QFile::exists(importUnderWay())) return;
    platform::Database db(databasePath);
    removePhotosOfNobody(db);
    QFile::remove(importUnderWay());
}

bool cardOfAPerson(const QString& kind) {
    return kind.isEmpty() || kind == QLatin1String("individual") || kind == QLatin1String("org");
}

QString cardUid(const QUuid& book, qint64 peopleId) { return QString::fromLatin1(cardUidBytes(book, peopleId)); }

namespace {
// Puts what was written to the file on the disk on a thread of its own,
// asking `goOn` every few milliseconds while it waits (the window goes on
// meanwhile: a file of tens of megabytes can take a second); false where
// `goOn` said to stop (`cancelled`). The rename into place then finds
// nothing left to flush; a write or a flush that failed is found and said
// there, with its reason.
bool onTheDisk(QIODevice& out, const std::function<bool()>& goOn, bool& cancelled) {
    auto* file = qobject_cast<QFile*>(&out);
    if (!file || !file->flush()) return true;
    auto synced = std::async(std::launch::async, [fd = file->handle()] { ::fdatasync(fd); });
    while (synced.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (!cancelled && !goOn()) cancelled = true;
    return !cancelled;
}
}  // namespace

// The export is vCard 3.0 (RFC 2426), with each value that has no 3.0
// property of its own in the forms the readers read, side by side:
// - GNOME's libebook-contacts (Evolution, GNOME Contacts) reads a photo only
//   as PHOTO;ENCODING=b;TYPE=JPEG, an anniversary only as
//   X-EVOLUTION-ANNIVERSARY and a spouse's name only as X-EVOLUTION-SPOUSE
//   (e-contact.c's attribute table), and a 4.0 card's data: URIs and
//   ANNIVERSARY not at all;
// - khard reads a 3.0 card's anniversary as X-ANNIVERSARY, and dates through
//   strptime, which puts --0229 into 1900 (no 29 February): a birthday
//   without a year is Apple's BDAY;X-APPLE-OMIT-YEAR=1604:1604-MM-DD, which
//   khard, libebook, vobject and Apple's and Google's readers all take, 1604
//   being a leap year;
// - a partner is also named by UID (RELATED;TYPE=spouse), so that two people
//   of the same name are never taken for each other on the way back in;
// - the gender as GENDER (F or M, as 4.0 readers and khard take it) and
//   X-GENDER (Female or Male, KAddressBook's 3.0 form).
// FN is the name in its own order: "Ann Lee", but "王芳" for 王 and 芳. Every
// UID is made from the book's identity and the row's key; photos are JPEG.
ExportResult exportContacts(platform::Database& db, const QString& target, const ExportProgress& progress) {
    ExportResult result;
    bool inUse = false;
    const auto written = platform::writeBesideThrough(db.path(), target, [&](QIODevice& out) {
        try {
            // Made once the target is taken: a refused export changes nothing.
            const BookIdentity book = bookIdentity(db);
            result.identityKept = book.kept;
            return writeCards(db, book.id, out, result.people, progress, result.cancelled) &&
                   onTheDisk(out, [&] { return !progress || progress(result.people, result.people); }, result.cancelled);
        } catch (const platform::FileInUseError&) {
            inUse = true;  // the identity could not be kept: the target stays as it was
            return false;
        } catch (...) {
            return false;  // the database could not be read: the target stays as it was
        }
    });
    result.failure = result.cancelled ? platform::BackupFailure::None
                     : inUse          ? platform::BackupFailure::InUse
                                      : written.failure;
    if (platform::notWritten(db.path()) == platform::NotWritten::Damaged) result.damaged = db.path();
    return result;
}

CardFields cardFields(const VCard& card) {
    Person p = personOf(card);
    CardFields f;
    f.named = !p.first.isEmpty() || !p.last.isEmpty();
    if (f.named) fillTheNameNotGiven(p);
    static_cast<CardColumns&>(f) = p;
    f.birthMonth = p.birth.month;
    f.birthDay = p.birth.day;
    f.birthYear = p.birth.year;
    if (p.anniversary) {
        bool leftOut = false;
        const DateParts wedding = acceptedDate(*p.anniversary, leftOut);
        f.annMonth = wedding.month;
        f.annDay = wedding.day;
        f.annYear = wedding.year;
    }
    f.spouses = p.spouses;
    f.photo = p.photo;
    const auto at = [&](const VCardProperty* v) { return v ? int(v - card.properties.constData()) : -1; };
    f.nameFrom = at(p.nameFrom);
    f.fullNameFrom = at(p.fullNameFrom);
    f.addressFrom = at(p.addressFrom);
    f.mobileFrom = at(p.mobileFrom);
    f.businessFrom = at(p.businessFrom);
    f.phoneFrom = at(p.phoneFrom);
    f.emailFrom = at(p.emailFrom);
    f.birthdayFrom = at(p.birthdayFrom);
    f.photoFrom = at(p.photoFrom);
    QStringList notes;
    for (int i = 0; i < card.properties.size(); ++i) {
        const VCardProperty& v = card.properties[i];
        if (v.name == QLatin1String("NOTE")) {
            notes.append(v.text());
            f.notesFrom.append(i);
        }
        for (const char* name : kGenders)
            if (v.name == QLatin1String(name) && (&v == p.genderFrom || (!p.gender.isEmpty() && gender(v.text()) == p.gender)))
                f.genderFrom.append(i);
        if (isAnniversary(card, v)) f.anniversaryFrom.append(i);
        if (isSpouse(card, v)) f.spouseFrom.append(i);
    }
    f.notes = notes.join(QLatin1Char('\n'));
    return f;
}

QImage keptPicture(const QImage& picture) { return picture.isNull() ? picture : keptPictureOf(picture); }

QByteArray cardDate30(const QString& month, const QString& day, const QString& year, QByteArray* params) {
    WrittenDate date = writtenDate30(month.toUtf8(), day.toUtf8(), year.toUtf8());
    if (params) *params = date.params;
    return date.value;
}

QByteArray cardDate40(const QString& month, const QString& day, const QString& year) {
    return writtenDate(month.toUtf8(), day.toUtf8(), year.toUtf8());
}

QString genderOf(const QString& value) { return gender(value); }

}  // namespace exchange
