#pragma once
// The contacts page: every person's name in first-name or last-name order,
// the chosen parts of the selected person's record with the photograph, and
// the commands that print, copy, mail and write letters to that person or
// open the two editors on them.

#include "contactTexts.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"

#include <QList>
#include <QMap>
#include <QTextDocument>
#include <functional>
#include <memory>

class QLineEdit;
class QRadioButton;
class QTextEdit;

namespace platform {
class ListFilling;
class CheckBox;
class Frame;
class Image;
class Label;
class ListBox;
class PictureBox;
class Recordset;
class Shape;
class Timer;
}  // namespace platform

class FrmAlmanor : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmAlmanor";
    FrmAlmanor();
    ~FrmAlmanor() override;
    // Begins reading the lists its load fills, before it is built.
    static void readListsAhead();

    void Load() override;
    void Unload() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

    // Fills the name list in first-name order.
    void DAOPeople();
    // Loads the selected person's photograph into imgPerson; nothing when
    // there is none that can be read.
    void LoadImage();
    // The result panes and their headings, from the selected person; each
    // does nothing while no person is selected.
    void FindContact();
    void FindNotes();
    void TitleChange();
    // Puts the selected person's list entry and ticked panes on the clipboard.
    void Clip();
    // Prints the block of the person on the current row.
    void PrintStuff();

    platform::Timer* tmrTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitle();
    void buildNameList();
    void buildOptions();
    void buildPrintPanel();
    void buildLetterPanel();
    void buildDatabasePanel();
    void buildResults();
    void buildPanes(QWidget* results);
    platform::Label* makeOption(int index, const QString& caption, QWidget* parent, int left, int top, int width);
    platform::Label* makeChoice(const QString& name, int index, const QString& caption, QWidget* parent, int left,
                                int top, int width);
    platform::Frame* makePanel(const QString& name, const QString& caption);
    platform::CheckBox* makeItemBox(const QString& name, int index, const QString& caption, QWidget* parent,
                                    int left, int top, int width);
    void watchMouse(QWidget* w);

    // The list and the selection.
    void openPeople(contacts::NameOrder order, std::function<void(platform::ListRows)> read);
    void fillList(platform::ListRows people);
    void onNameOrder(int index);
    void clearResults();
    void onNameClicked(int row);
    // Reads the row the people recordset stands on; false when it cannot be read.
    bool currentRowReads() const;
    // Called inside a catch: says why a person could not be read.
    static void sayUnexpected();
    void reselectShownPerson();
    void showPhoto();
    void onCheckAll(int index);
    void FindSpecial();
    bool anyContactTicked() const;
    bool anyOccasionTicked() const;
    bool anyItemTicked() const;
    void refreshPanes();
    void onResize();
    void onTimer();
    void openEditor(int index);

    // The option labels.
    void onOption(int index);
    void openPanel(platform::Frame* panel);
    void backToMain();
    bool noPeople();
    void sendEmail();
    void writeTextLetter();
    void writeWordLetter();
    void printRecords();
    void startAtTheFirstPerson();
    void printEveryone();

    struct Item {
        platform::CheckBox* box;
        const char* pane;
        const char* printedSeparator;  // nullptr: the address, printed in a form of its own
    };
    QList<Item> items() const;

    contacts::AddressFields addressFields() const;
    contacts::Field current(const QString& fieldName) const;
    QStringList tickedPaneTexts() const;

    // The texts of the result panes: the one-line panes by name, the address
    // pane with the address as printed, the notes pane.
    struct Panes {
        QMap<QString, QString> lines;
        contacts::PaneAddress address;
        QString notes;
        void setLine(const FrmAlmanor& page, const char* pane, const QString& text);
    };
    void readContactPanes(Panes& panes) const;
    void readOccasionPanes(Panes& panes);
    QString notesPaneText() const;
    Panes shownPanes() const;
    void showPaneTexts(const Panes& panes);
    void keepPrintedAddress(const contacts::PaneAddress& address);
    QStringList printedItemLines(const Panes& panes) const;
    void printPanes(const Panes& panes, const QString& notes);
    void printShown();
    void printUnshown(Panes& panes);

    platform::ConnectionOnUse dbPeople;
    platform::ListFilling* m_filling = nullptr;  // of the name list and the recordset
    // All of People in the list's order; its current row is the selected person.
    std::unique_ptr<platform::Recordset> m_rsPeople;
    int m_lastOrder = 0;   // 0 none chosen yet, 1 first name, 2 last name
    int m_ticks = 0;

    // The address as the address pane last composed it, for the printed list.
    contacts::Field varAddressLines;
    contacts::Field varCity;
    contacts::Field varCountry;

    platform::ListBox* lstNames = nullptr;
    QLineEdit* txtEmpty = nullptr;
    platform::Label* lblName = nullptr;
    platform::Label* lblDone = nullptr;
    platform::Label* lblExplain = nullptr;
    platform::PictureBox* picThemes = nullptr;
    platform::PictureBox* picPerson = nullptr;
    platform::Image* imgPerson = nullptr;
    platform::Frame* fraPrint = nullptr;
    platform::Frame* fraLetter = nullptr;
    platform::Frame* fraDatabase = nullptr;
    platform::Frame* fraResults = nullptr;
    QRadioButton* optPrint[2] = {};
    platform::CheckBox* chkDate = nullptr;
    platform::CheckBox* chkAddress = nullptr;
    platform::CheckBox* chkInfo[5] = {};
    platform::CheckBox* chkPersonal[2] = {};
    platform::CheckBox* chkNotes = nullptr;
    QLineEdit* txtContact = nullptr;
    QLineEdit* txtSpecial = nullptr;
    QTextEdit* txtAddress = nullptr;
    QTextEdit* txtNotes = nullptr;
    QTextEdit* txtHidden = nullptr;
    QTextDocument m_notesAsBoxes;  // the notes as a text box holds them
};

inline FrmAlmanor& frmAlmanor() { return platform::forms::instance<FrmAlmanor>(); }
