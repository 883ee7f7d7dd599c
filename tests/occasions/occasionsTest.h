/*
 * Drives the special occasions page the way a user does. Helpers seed people and couples through
 * the test folder's database, open the page by clicking an option on the main page, and then find
 * its controls by name. Through those controls they read list entries, details and headings, or
 * click labels, list rows, calendar days and the year box. Every control helper goes through
 * page(), which looks up the loaded form on each call and does not check for null, so openPage
 * must run first.
 */
#pragma once
// The special occasions page driven as a user drives it: people and couples
// seeded in the database, the page opened from the main page, month labels,
// the year box, list entries and options clicked.

#include "occasions/frmSpecial.h"
#include "occasions/occasionTexts.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/monthCalendar.h"
#include "platform/print/printer.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

namespace dlg = platform::dialogs::test;

class OccasionsTest : public ProgramTest {
protected:
    // A person born on the given parts (any may be Null).
    qint64 addBirthday(const QString& first, const QVariant& month, const QVariant& day, const QVariant& year,
                       QVariantMap more = {}) {
        // The birth parts are inserted after the caller's extra fields, so they replace any
        // same-named keys passed in more.
        more.insert("BirthMonth", month);
        more.insert("BirthDate", day);
        more.insert("BirthYear", year);
        // Every person added here gets the last name Lee.
        return folder.addPerson(first, "Lee", more);
    }
    // Adds two People rows, the second marked Male, then an Ann row that links both ids and
    // repeats their names; returns the Ann row's id.
    qint64 addCouple(const QVariant& wife, const QVariant& husband, const QVariant& month, const QVariant& day,
                     const QVariant& year, const QVariant& wifeLast = "Lee", const QVariant& husbandLast = "Lee") {
        auto db = folder.open();
        const qint64 s1 = folder.addPerson(wife, wifeLast);
        const qint64 s2 = folder.addPerson(husband, husbandLast, {{"Gender", "Male"}});
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                 "AnnMonth, AnnDate, AnnYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {s1, wife, wifeLast, s2, husband, husbandLast, month, day, year});
        // Read right after the INSERT on this connection, so it is the Ann row's id.
        return db->lastInsertId();
    }
    // Creates any missing folders first. With readable false it writes plain text under the
    // picture's name, so loading it as an image fails; otherwise it saves a 40 by 80 red BMP.
    void givePicture(const QString& relative, bool readable = true) {
        QDir(folder.path()).mkpath(QFileInfo(folder.file(relative)).path());
        if (!readable) {
            QFile f(folder.file(relative));
            // An ASSERT in a void helper only returns from the helper; the calling test goes on.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
            return;
        }
        QImage img(QSize(40, 80), QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(folder.file(relative), "BMP"));
    }

    // Starts the program only when it is not yet running, then clicks the main page's option label
    // at index 1; the EXPECTs record failures without stopping the test.
    FrmSpecial& openPage() {
        if (!kinfolio::running()) {
            EXPECT_TRUE(startProgram());
        }
        EXPECT_TRUE(frmIntro().isVisible()) << "the page opens from the main page";
        userInput::click(frmIntro().ctl<platform::Label>("lblOptions", 1));
        auto* p = platform::forms::ifLoaded<FrmSpecial>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    FrmSpecial& page() { return *platform::forms::ifLoaded<FrmSpecial>(); }

    QAbstractItemView* list(const char* name) { return page().ctl<QAbstractItemView>(name); }
    QStringList entries(const char* name) {
        QStringList out;
        const QAbstractItemModel* rows = list(name)->model();
        // Reads the display text of column 0 of every row, in model order.
        for (int i = 0; i < rows->rowCount(); ++i) out << rows->index(i, 0).data().toString();
        return out;
    }
    QStringList birthdays() { return entries("lstBirthdays"); }
    QStringList anniversaries() { return entries("lstAnn"); }
    // The entry the list shows chosen; empty for none.
    QString chosen(const char* name) {
        const QModelIndexList selected = list(name)->selectionModel()->selectedIndexes();
        // When several indexes are selected, only the first is reported.
        return selected.isEmpty() ? QString() : selected.first().data().toString();
    }
    void pick(const char* listName, const QString& text) {
        QAbstractItemView* l = list(listName);
        // Finds every exact match of the text (hits -1); exactly one is required, so a duplicated
        // entry fails the pick.
        const auto found = l->model()->match(l->model()->index(0, 0), Qt::DisplayRole, text, -1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        userInput::clickRow(l, found.first());
    }
    QString details(const char* box) { return page().ctl<QTextEdit>(box)->toPlainText(); }
    QString heading(const char* box) { return page().ctl<QWidget>(box)->property("text").toString(); }
    bool visible(const QString& name) { return !page().ctl<QWidget>(name)->isHidden(); }

    platform::MonthCalendar* calendar() { return page().ctl<platform::MonthCalendar>("calCalendar"); }
    // Clicks a day of the month the open calendar shows.
    void clickCalendarDay(int day) {
        // The grid is QCalendarWidget's internal view, found by its Qt object name.
        auto* grid = calendar()->findChild<QAbstractItemView*>("qt_calendar_calendarview");
        ASSERT_NE(grid, nullptr);
        const QAbstractItemModel* cells = grid->model();
        bool inMonth = false;
        // Row 0 holds the weekday headers, so the scan starts at row 1. The grid also shows days
        // of the neighbouring months, so a number only counts between the first 1 and the next: in
        // a grid opening 29 30 31 1 2, the 29 to 31 are passed over.
        for (int row = 1; row < cells->rowCount(); ++row)
            for (int column = 0; column < cells->columnCount(); ++column) {
                const QModelIndex cell = cells->index(row, column);
                const int shown = cell.data().toInt();
                if (shown == 1) inMonth = !inMonth;  // the month runs from one 1 to the next
                if (inMonth && shown == day) {
                    userInput::click(grid->viewport(), grid->visualRect(cell).center());
                    return;
                }
            }
        // Reached when the shown month has no such day, such as 31 in a 30-day month.
        ADD_FAILURE() << "no day " << day << " on the calendar";
    }
    // Clicks the calendar's arrow to the next month.
    void clickNextMonth() { userInput::click(calendar()->findChild<QWidget*>("qt_calendar_nextmonth")); }
    QDate calendarDate() { return calendar()->date(); }
    // These are the special page's own option labels, not the main page's.
    void option(int index) { userInput::click(page().ctl<platform::Label>("lblOptions", index)); }
    void monthLabel(int index) { userInput::click(page().ctl<platform::Label>("lblMonth", index)); }
    QComboBox* yearBox() { return page().ctl<QComboBox>("cboYear"); }
    void pickYear(int year) { pickFromList(yearBox(), QString::number(year)); }
    // Opens a box's list and clicks an entry in it.
    void pickFromList(QComboBox* box, const QString& entryText) {
        // findText matches exactly and case-sensitively by default.
        const int i = box->findText(entryText);
        ASSERT_GE(i, 0) << entryText.toStdString();
        box->showPopup();
        QAbstractItemView* shown = box->view();
        const QModelIndex entry = shown->model()->index(i, 0);
        // Scrolled into view first, so the rectangle clicked lies inside the viewport.
        shown->scrollTo(entry);
        userInput::click(shown->viewport(), shown->visualRect(entry).center());
        // A click that lands on an entry closes the popup.
        ASSERT_FALSE(shown->isVisible()) << "the list closes on the pick";
    }
    // Replaces the year box's text by typing.
    void typeYear(const QString& text) {
        // Ctrl+A selects the whole edit text and Backspace removes it before the new text is
        // typed.
        userInput::press(yearBox(), Qt::Key_A, Qt::ControlModifier);
        userInput::press(Qt::Key_Backspace);
        userInput::type(yearBox(), text);
    }
    QList<int> highlightedMonths() {
        QList<int> out;
        for (int i = 0; i < 12; ++i)
            if (page().ctl<platform::Label>("lblMonth", i)->backStyle() == 1) out << i;
        return out;
    }
};
