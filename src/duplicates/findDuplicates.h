#pragma once
// The people of the book who are probably one person, found by keys (the
// e-mails, the phone numbers' digits, the names' keys) in temporary tables
// of the connection, never by comparing every person with every other. Two
// people are a pair by the first of these rules that holds, most certain
// first:
//   1. the same e-mail address, letter case aside;
//   2. the same phone number in any of their phone fields (a number of nine
//      digits or more by its last nine digits, a shorter one by all);
//   3. the same first and last name (case and accents aside) and the same
//      birthday or street;
//   4. the names swapped, a first or last name of five letters or more one
//      letter apart, or one first name a short form of the other (Bob,
//      Robert), each only with a second value in common: e-mail, phone,
//      birthday or street;
//   5. the same name and nothing else in common, where exactly two people
//      have that name: "possible".
// Two people whose birthdays are both given and differ are never a pair; a
// birthday without a year does not differ from a full date on the same day.
// Pairs join into groups through any rule. A group answered "Not the same
// person" is not offered again while the values that could join its people
// are as they were when it was answered. docs/duplicates.md says it all.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>

namespace platform {
class Database;
}

namespace duplicates {

enum class Rule { SameEmail = 1, SamePhone, SameName, LikeName, PossibleName };

struct FoundPerson {
    qint64 id = 0;
    QString first, last;
    // "Ann Lee (12)"
    QString line() const;
};

struct Group {
    QList<FoundPerson> people;  // by key, the oldest first
    Rule rule = Rule::SameEmail;  // the most certain rule that joined them
    QStringList why;              // what joined them, most certain first
    bool possible() const { return rule == Rule::PossibleName; }
    QList<qint64> ids() const;
};

// Told how far the finding is: parts done of the parts to do (a hundred parts
// a step), as each step ends and within the longer steps.
using FindProgress = std::function<void(int done, int total)>;

// The groups, the most certain first (then by their oldest person), without
// those answered "Not the same person". Reads only: the keys live in
// temporary tables the connection drops. Returns nothing once `stop` is
// requested, within a step as between steps.
QList<Group> findDuplicates(platform::Database& db, const FindProgress& progress = {},
                            std::stop_token stop = {});

// What --find-duplicates prints: each group as a paragraph.
QString groupsText(const QList<Group>& groups);

// Remembers that the group's people are not one person. Makes the answers'
// table where the file lacks it.
void answerNotTheSamePerson(platform::Database& db, const Group& group);

// First names and their short forms, one family a line ("robert bob bobby
// rob"), as the finding compares them.
const QList<QStringList>& shortForms();

}  // namespace duplicates
