#pragma once
// The printed contact list on the program's printer: the date heading and one
// block per person, each line placed by the printer margins.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace contacts {

// One person's block: the name in large bold type, then the ticked items'
// lines and, when ticked, the notes as the notes box splits them.
struct PrintedPerson {
    QString fullName;
    QStringList itemLines;
    std::optional<QStringList> noteLines;
};

// Sets the list's type (Arial 12) and, when wanted, prints today's date and
// an empty line.
void startList(bool withDate, const QDate& today);
// A block begins with an empty line, except at the top of a page. A notes
// line that would run past the printable area goes on in a line of its own.
void printPerson(const PrintedPerson& person);

}  // namespace contacts
