#pragma once
// The special occasions page: the birthdays and wedding anniversaries of the
// month its calendar shows, the details of a chosen entry (days to go, age or
// years married, photo), the month labels and year box that move the
// calendar, printouts for one month or all, the celebrity-birthdays page of a
// day and the way into the two editors.

#include "occasionRows.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <memory>

class QComboBox;
class QLabel;
class QRadioButton;
class QTextEdit;

namespace platform {
class CheckBox;
class Frame;
class Image;
class Label;
class ListBox;
class MonthCalendar;
class PictureBox;
class Shape;
}  // namespace platform

class FrmSpecial : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmSpecial";
    FrmSpecial();
    ~FrmSpecial() override;

    void Load() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

    // The month from the calendar, then each list refilled when its month changed.
    void Calendar();
    void ThisMonth();
    void AnnMonth();

    const QString& month() const { return strMonth; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitle();
    void buildMonths();
    void buildOptions();
    void buildPanels();
    void buildResults();
    platform::Frame* makePanel(const QString& name, const QString& caption, int left, int width, int height);
    platform::Label* makeOption(int index, const QString& caption, QWidget* parent, int left, int top, int width);
    void watchMouse(QWidget* w);

    // The calendar, the month labels and the year box.
    void calCalendar_DateChange();
    void lblMonth_Click(int index);
    void lblMonth_MouseMove(int index);
    void cboYear_Click();
    void styleMonths(int highlighted);
    int typedYear();
    void showYear(int year);
    void endEmphasis();

    // The details.
    void lstBirthdays_Click();
    void lstAnn_Click();
    void showOnCalendar(int month, int day, const QString& february29);
    void showPhoto(const QString& path);
    void clearPhoto();

    // The options.
    void lblOptions_Click(int index);
    void openPanel(QWidget* panel);
    void backToMain();
    void fillFamousPickers();
    void connectToFamousBirthdays();
    void openEditor(int index);
    void printSpecialEvents();

    void showHeading(QLabel* info, const QString& heading);
    void fitHeading(QLabel* info);
    void onResize();
    void onPageMouseMove();
    void onListMouseMove(platform::ListBox* list, const char* emptyLine, const char* tip);

    platform::ConnectionOnUse db;

    QString strMonth;
    QString strLastBirthMonth;
    QString strLastAnnMonth;
    bool m_birthEntries = false;  // the list shows entries, not its no-entries line
    bool m_annEntries = false;
    QString strMonthDay;
    QString strYear;
    QDate datEventDate;
    bool blnNoCalendarSync = false;
    bool blnIgnoreCalendarEvent = false;
    bool blnBirthDetailsShown = false;
    bool blnAnnDetailsShown = false;

    platform::MonthCalendar* calCalendar = nullptr;
    platform::Label* lblMonth[12] = {};
    QComboBox* cboYear = nullptr;
    QComboBox* cboMonth = nullptr;
    QComboBox* cboDay = nullptr;
    platform::ListBox* lstBirthdays = nullptr;
    platform::ListBox* lstAnn = nullptr;
    platform::Label* lblBirthdays = nullptr;
    platform::Label* lblAnn = nullptr;
    QLabel* txtBirthInfo = nullptr;
    QLabel* txtAnnInfo = nullptr;
    QTextEdit* txtBDetails = nullptr;
    QTextEdit* txtADetails = nullptr;
    platform::Shape* shpBirth = nullptr;
    platform::Shape* shpAnn = nullptr;
    platform::Frame* fraCalendar = nullptr;
    platform::Frame* fraPrint = nullptr;
    platform::Frame* fraFamous = nullptr;
    platform::Frame* fraDatabase = nullptr;
    platform::Frame* fraResults = nullptr;
    QRadioButton* optPrint[2] = {};
    platform::CheckBox* chkAgeAnn = nullptr;
    platform::CheckBox* chkDate = nullptr;
    platform::PictureBox* picThemes = nullptr;
    platform::PictureBox* picPerson = nullptr;
    platform::Image* imgPerson = nullptr;
};

inline FrmSpecial& frmSpecial() { return platform::forms::instance<FrmSpecial>(); }
