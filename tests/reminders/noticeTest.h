#pragma once
// A running program with reminder settings and due rows seeded around the
// test's today (14 December 2026), and a way to act inside a modal window.

#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "platform/sound/sound.h"
#include "programfolder.h"
#include "reminders/reminderSettings.h"

#include <QListWidget>
#include <QTimer>
#include <functional>

class NoticeTest : public ProgramTest {
public:
    using ProgramTest::setOption;
    void setKind(reminders::Kind kind, const reminders::KindSettings& s) {
        reminders::writeKind(*folder.open(), kind, s);
    }
    // Every kind repeated over `days` days.
    void remindAll(int days) {
        for (auto kind : reminders::kKinds) setKind(kind, {true, false, true, days});
    }
    QDate today() const { return now.date(); }
    void birthdayIn(int days, const QString& first, const QString& last = "Doe") {
        const QDate d = today().addDays(days);
        folder.addPerson(first, last, {{"BirthMonth", QLocale::c().monthName(d.month())}, {"BirthDate", d.day()}});
    }
    void anniversaryIn(int days, const QString& wife, const QString& husband) {
        const QDate d = today().addDays(days);
        const QString month = QLocale::c().monthName(d.month());
        const QString day = QString::number(d.day());
        folder.addPerson(wife, "Ross", {{"AnnMonth", month}, {"AnnDate", day}});
        folder.addPerson(husband, "Ross", {{"AnnMonth", month}, {"AnnDate", day}, {"Gender", "Male"}});
        folder.open()->exec("INSERT INTO Ann (Spouse1First, Spouse2First, AnnMonth, AnnDate) VALUES (?, ?, ?, ?)",
                            {wife, husband, month, day});
    }
    void eventIn(int days, const QVariant& name) {
        const QDate d = today().addDays(days);
        folder.open()->exec("INSERT INTO Reminders (Date, Month, Event) VALUES (?, ?, ?)",
                            {d.toString(Qt::ISODate), QLocale::c().monthName(d.month()), name});
    }

    // The window that comes first (the notice, or the main window where no
    // notice shows) is drawn, and then the first clip starts from the event
    // loop.
    static void letTheNoticeDraw() {
        settle();
        settle();
    }

    // Runs `inside` once the next modal window is up; true when it ran.
    static void whenModal(bool* ran, std::function<void()> inside) {
        QTimer::singleShot(0, [ran, inside] {
            *ran = true;
            inside();
        });
    }

    static platform::Label* option(platform::Window& w, int i) { return w.ctl<platform::Label>("lblOptions", i); }
    static QStringList rows(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // The clip files the channel was asked to open, by name.
    QStringList opened() const {
        QStringList out;
        for (const QString& c : sound->commands()) {
            const auto p = platform::parseSoundCommand(c);
            if (p.verb == "open") out << p.file.section('/', -1);
        }
        return out;
    }
};
