#pragma once
// What the import reads of one card into the columns of People, and which of
// the card's properties each column was read from, so that the sync can
// write back exactly those and keep the card's other properties as they
// are; with the forms the export writes dates and genders in, and a card's
// picture as the book keeps it. The rules themselves are the import's and
// the export's (contactsExchange.cpp).

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform::exchange {
struct VCard;
class VCardBinary;
}  // namespace platform::exchange

namespace exchange {

// The text columns of People a card fills, as the import keeps them:
// trimmed, cut to the widths the person editor allows (and in CardFields, a
// name the card does not give filled).
struct CardColumns {
    QString first, last, street, secondAddress, city, province, postal, country;
    QString phone, mobile, business, email, gender;
};

struct CardFields : CardColumns {
    QString birthMonth, birthDay, birthYear;  // as the person editor keeps a date
    QString notes;                            // the card's NOTE lines, one after another
    QString annMonth, annDay, annYear;        // the wedding date as a couple keeps it
    QStringList spouses;                      // as the card names them: names or UIDs
    std::shared_ptr<platform::exchange::VCardBinary> photo;  // the first inline picture
    bool named = true;                        // false: the card gives no name at all
    // The properties read (indexes into the card's properties; -1: none): the
    // gender in each form that says the same, every NOTE, every form of the
    // anniversary and of the spouse.
    int nameFrom = -1, fullNameFrom = -1, addressFrom = -1, mobileFrom = -1, businessFrom = -1, phoneFrom = -1,
        emailFrom = -1, birthdayFrom = -1, photoFrom = -1;
    QList<int> genderFrom, notesFrom, anniversaryFrom, spouseFrom;
};
CardFields cardFields(const platform::exchange::VCard& card);

// A card's picture as the book keeps it as a person's photo.
QImage keptPicture(const QImage& picture);

// A date (as the person editor keeps its parts) as the export writes it in
// a 3.0 card, with the parameters it needs (X-APPLE-OMIT-YEAR without a
// year), and in 4.0's basic form.
QByteArray cardDate30(const QString& month, const QString& day, const QString& year, QByteArray* params);
QByteArray cardDate40(const QString& month, const QString& day, const QString& year);
// The same date in ISO 8601's extended form ("1990-06-02", "--06-02" without
// a year), as the sync keeps an anniversary and names it in Notes.
QString isoDate(const QString& month, const QString& day, const QString& year);

// "Female", "Male" or empty, from a card's gender in any writer's form.
QString genderOf(const QString& value);

}  // namespace exchange
