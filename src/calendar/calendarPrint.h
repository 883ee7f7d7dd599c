#pragma once
// The printed month on the program's printer: the title, the weekday names,
// a ruled grid of six weeks with each day's number and up to four of its
// entries, and on request a list of the month's events with their wrapped
// details. The layout's positions are in twips; on the page the whole layout
// is moved across so that the grid stands centred on the printable area, and
// shrunk, type included, only where that area is too small for it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace calendar {

struct PrintedMonth {
    QString monthName;
    int year = 0;
    int firstWeekday = 1;  // 1 = Sunday
    int days = 0;
    QList<QStringList> entries;  // the day list's lines of day 1, 2, ...
};

struct ListedEvent {
    int day = 0;
    QString event;
    std::optional<QTime> time;
    std::optional<QString> notes;
};

enum class Format { Portrait, Landscape };

// The width the details are wrapped to.
int detailsWidth(Format format);
// The lines of the details as printed in Arial 10 at that width: each line
// of the text wrapped at word boundaries (a word too long for a line is
// broken), every line whole; an empty text is one empty line.
QStringList detailLines(const QString& notes, Format format);

// Prints the month; the event list follows when given. Leaves the document
// open: the caller ends it.
void printMonth(const PrintedMonth& month, Format format, const std::optional<QList<ListedEvent>>& list);

}  // namespace calendar
