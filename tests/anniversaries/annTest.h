#pragma once
// The anniversary editor driven as a user drives it: people and couples
// seeded in the database, the page opened from the menu, names clicked in the
// lists, dates picked, options clicked, files chosen; rows and photo files
// checked where they are kept.

#include "anniversaries/frmAnn.h"
#include "shared/lockableComboBox.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;

struct Date {
    QVariant month, day, year;
};

class AnnTest : public ProgramTest {
protected:
    qint64 woman(const QVariant& first, const QVariant& last, const Date& copy = {}) {
        return person(first, last, "Female", copy);
    }
    qint64 man(const QVariant& first, const QVariant& last, const Date& copy = {}) {
        return person(first, last, "Male", copy);
    }
    qint64 person(const QVariant& first, const QVariant& last, const QVariant& gender, const Date& copy = {}) {
        return folder.addPerson(first, last,
                                {{"Gender", gender}, {"AnnMonth", copy.month}, {"AnnDate", copy.day},
                                 {"AnnYear", copy.year}});
    }
    // A couple as the editor leaves it: the row, and the date in both partners' copies.
    qint64 marry(qint64 wife, qint64 husband, const Date& date = {}) {
        auto db = folder.open();
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse2ID, Spouse2First, AnnMonth, AnnDate, AnnYear) "
                 "SELECT ?, (SELECT FirstName FROM People WHERE PeopleID = ?), ?, "
                 "(SELECT FirstName FROM People WHERE PeopleID = ?), ?, ?, ?",
                 {wife, wife, husband, husband, date.month, date.day, date.year});
        const qint64 annId = db->lastInsertId();
        db->exec("UPDATE People SET AnnMonth = ?, AnnDate = ?, AnnYear = ? WHERE PeopleID IN (?, ?)",
                 {date.month, date.day, date.year, wife, husband});
        return annId;
    }

    FrmAnn& openPage() {
        if (!kinfolio::running()) {
            EXPECT_TRUE(startProgram());
        }
        menu("mnuAnn")->trigger();
        auto* p = forms::ifLoaded<FrmAnn>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    FrmAnn& page() { return *forms::ifLoaded<FrmAnn>(); }

    QAbstractItemView* list(const QString& name) { return page().ctl<QAbstractItemView>(name); }
    QStringList items(const QString& name) {
        QStringList out;
        const QAbstractItemModel* rows = list(name)->model();
        for (int i = 0; i < rows->rowCount(); ++i) out << rows->index(i, 0).data().toString();
        return out;
    }
    QString chosen(const QString& name) {
        const auto selected = list(name)->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? QString() : selected.first().data().toString();
    }
    // Makes the row current without selecting it, as the keyboard's focus does.
    void makeCurrent(const QString& name, int row) {
        list(name)->selectionModel()->setCurrentIndex(list(name)->model()->index(row, 0),
                                                      QItemSelectionModel::NoUpdate);
    }
    // A click on a list entry, as the user makes it.
    void click(const QString& listName, const QString& entry) {
        auto* l = list(listName);
        const auto found = l->model()->match(l->model()->index(0, 0), Qt::DisplayRole, entry, 1, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << entry.toStdString();
        userInput::clickRow(l, found.first());
    }
    QString text(const QString& name) {
        QObject* c = page().control(name);
        if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->currentText();
        if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    QStringList pickers() { return {text("cboAnnMonth"), text("cboAnnDate"), text("cboAnnYear")}; }
    // The three pickers' texts, listed or typed.
    void setDate(const QString& month, const QString& day, const QString& year) {
        const QString values[3] = {month, day, year};
        const char* names[3] = {"cboAnnMonth", "cboAnnDate", "cboAnnYear"};
        for (int i = 0; i < 3; ++i) page().ctl<shared::LockableComboBox>(names[i])->setText(values[i]);
    }
    void option(int index) { userInput::click(page().ctl<platform::Label>("lblOptions", index)); }
    void press(const QString& button) { userInput::click(page().ctl<QPushButton>(button)); }
    bool enabled(const QString& name) { return page().ctl<QWidget>(name)->isEnabled(); }
    bool doneShown() { return !page().ctl<QWidget>("lblDone1")->isHidden(); }

    // Every couple row: AnnID, wife, wife's first name, husband, husband's first name, month, day, year.
    QList<QVariantList> couples() {
        return folder.open()->rows("SELECT AnnID, Spouse1ID, Spouse1First, Spouse2ID, Spouse2First, AnnMonth, "
                                   "AnnDate, AnnYear FROM Ann ORDER BY AnnID");
    }
    QVariantList copies(qint64 peopleId) {
        const auto rows =
            folder.open()->rows("SELECT AnnMonth, AnnDate, AnnYear FROM People WHERE PeopleID = ?", {peopleId});
        return rows.value(0);
    }
    static QVariantList date(const QVariant& m, const QVariant& d, const QVariant& y) { return {m, d, y}; }
    static QVariantList noDate() { return {QVariant(), QVariant(), QVariant()}; }

    QString photoPath(qint64 annId) { return folder.file(QStringLiteral("AnnPics/%1.bmp").arg(annId)); }
    // A stored couple photo of one colour, in the given picture format.
    void givePhoto(qint64 annId, QColor colour, const char* format = "BMP") {
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(photoPath(annId), format));
    }
    QString pictureFile(const QString& name, QColor colour, const char* format) {
        QImage img(30, 30, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(folder.file(name), format));
        return folder.file(name);
    }
    platform::Image* photo() { return page().ctl<platform::Image>("imgPerson"); }
    // The colour in the middle of the shown photo; invalid when none is shown.
    QColor shownColour() {
        if (!photo()->hasPicture()) return {};
        const QImage img = photo()->picture().toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    }
    QColor fileColour(qint64 annId) {
        const QImage img(photoPath(annId));
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    }
    QByteArray fileFormat(qint64 annId) {
        QFile f(photoPath(annId));
        return f.open(QIODevice::ReadOnly) ? f.read(2) : QByteArray();
    }
};
