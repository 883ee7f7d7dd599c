#pragma once
// The calendar driven as a user drives it: events seeded in the database,
// the page opened from the main page, day numbers and event lines clicked,
// the editor and the printout dialog worked while they are open.

#include "calendar/calendarTexts.h"
#include "calendar/frmCalEdit.h"
#include "calendar/frmPrintCal.h"
#include "calendar/frmReminders.h"
#include "calendar/modCalVariables.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/lists.h"
#include "platform/print/printer.h"
#include "platform/widgets/twips.h"
#include "programfolder.h"
#include "userInput.h"
#include "shell/app.h"
#include "shell/frmIntro.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

namespace dlg = platform::dialogs::test;

class CalendarTest : public ProgramTest {
protected:
    // A row as the editor writes it; time "HH:MM:SS" or Null.
    qint64 addEvent(const QDate& date, const QString& event, const QVariant& time = {}, const QVariant& notes = {}) {
        auto db = folder.open();
        db->exec("INSERT INTO Reminders (Month, Date, Event, Notes, Time) VALUES (?, ?, ?, ?, ?)",
                 {calendar::monthName(date.month()), date.toString(Qt::ISODate), event, notes, time});
        return db->lastInsertId();
    }
    QList<QVariantList> rows(const QString& columns = "ID, Month, Date, Event, Time, Notes") {
        return folder.open()->rows(QStringLiteral("SELECT %1 FROM Reminders ORDER BY ID").arg(columns));
    }

    // Starts the program and opens the page with the main page's calendar option.
    FrmReminders& openCalendar() {
        if (!kinfolio::running()) {
            EXPECT_TRUE(startProgram());
        }
        userInput::click(frmIntro().ctl<platform::Label>("lblOptions", 3));
        auto* p = platform::forms::ifLoaded<FrmReminders>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static FrmReminders& page() { return *platform::forms::ifLoaded<FrmReminders>(); }

    static int cellOf(int day) { return day + gFirstWeekday - 2; }
    static QStringList lines(int cell) {
        QStringList out;
        const platform::ListBox* list = page().dayList(cell);
        for (int i = 0; i < list->ListCount(); ++i) out << list->List(i);
        return out;
    }
    static QStringList dayLines(int day) { return lines(cellOf(day)); }
    static void option(int index) { userInput::click(page().ctl<platform::Label>("lblOptions", index)); }

    // Picks an entry of a drop list as a user does: opens it and clicks the entry.
    static void pick(const QString& list, const QString& entry) {
        auto* label = page().ctl<platform::Label>(list == "lstMonth" ? "lblMonth" : "lblYear");
        auto* box = page().ctl<QListWidget>(list);
        if (box->isHidden()) userInput::click(label);
        const auto found = box->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        box->scrollToItem(found.first());
        userInput::click(box->viewport(), box->visualItemRect(found.first()).center());
    }
    static void showMonth(int year, int month) {
        pick("lstYear", QString::number(year));
        pick("lstMonth", calendar::monthName(month));
    }

    // Clicks line `line` of a day's list.
    static void clickLine(int day, int line, Qt::MouseButton button = Qt::LeftButton) {
        platform::ListBox* list = page().dayList(cellOf(day));
        userInput::clickWith(button, list->viewport(), userInput::rowPoint(list, list->model()->index(line, 0)));
    }

    // Clicks a day number and runs steps while the editor is open, then closes it.
    void inEditor(int day, const std::function<void(FrmCalEdit&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            if (auto* editor = platform::forms::ifLoaded<FrmCalEdit>()) {
                ran = true;
                steps(*editor);
            }
            platform::forms::unloadByName("frmCalEdit");
        });
        userInput::click(page().dayLabel(cellOf(day)));
        EXPECT_TRUE(ran) << "the editor did not open";
    }

    // Clicks "Print" and runs steps while the printout dialog is open.
    void inPrintDialog(const std::function<void(FrmPrintCal&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = platform::forms::ifLoaded<FrmPrintCal>()) {
                ran = true;
                steps(*dialog);
            }
            platform::forms::unloadByName("frmPrintCal");
        });
        option(3);
        EXPECT_TRUE(ran) << "the printout dialog did not open";
    }

    // Moves the pointer over a widget at a height in twips.
    static void pointAt(QWidget* w, int yTwips, int xTwips = 300) {
        userInput::moveOver(w, QPoint(platform::twipsToPixels(xTwips), platform::twipsToPixels(yTwips)));
    }
};
