#pragma once
// The person editor: one person of the address book at a time, the moves
// through them, the quick-fill of an address from another person, the photo
// buttons, the viewing, adding and editing states of the page, and adding,
// editing, searching and deleting people.

#include "platform/widgets/form.h"
#include "platform/data/listRows.h"
#include "person_editor/personRecord.h"

#include <QList>
#include <QVariantList>
#include <memory>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;

namespace platform {
class Database;
class Frame;
class Label;
class Recordset;
class RowsModel;
class ListFilling;
}  // namespace platform

namespace shared {
class LockableComboBox;
class PhotoPanel;
}  // namespace shared

class FrmNew : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmNew";
    FrmNew();
    ~FrmNew() override;
    // Begins reading the lists its load fills, before it is built.
    static void readListsAhead();

    void Load() override;
    void Unload() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

    // Puts the current person on the page: fields, anniversary, counter, photo.
    void ShowRecord();
    void ShowRecordCounter();
    // Deletes the current person's photo file unless blnKeepImageFile is set.
    void FileDelete();
    // Writes the shown photo, at 2.5 times its shown size, as the current
    // person's photo file. False when nothing was written.
    bool SavePersonPhoto();
    void InitControlsToResize();
    // Places every control from its layout record; a combo box keeps its
    // height, and a control without a record keeps its place.
    void ResizeControls();

    // The checks before a save: false after the message of the first that fails.
    bool CheckPersonRecord();
    // The saves of the two Finish options, each one transaction. After a
    // failure nothing is written, the general error is shown and the page
    // stays adding or editing with every entry kept.
    void SaveNewPerson();
    void SaveEditedPerson();
    void RefillQuickFill();
    // Enter or Down moves the focus to the text box after the one at
    // intTabIndex in the tab order, Up to the one before; other keys do nothing.
    void Text(int key);

    bool isAdding() const;
    bool isEditing() const;

    // The browse set (nullptr when it could not be opened).
    platform::Recordset* rsPeople() const { return m_rsPeople.get(); }

    bool blnKeepImageFile = false;
    QString strPicFile;
    int intTabIndex = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildNames();
    void buildAddress();
    void buildContact();
    void buildNotes();
    void buildPhoto();
    void buildGenderAndBirthday();
    void buildAnniversary();
    void buildNavigation();
    void buildOptionFrames();
    void buildQuickFill();
    platform::Label* makeOption(int index, const QString& caption, QWidget* parent, int left, int top, int width);
    platform::Label* makeCaption(int index, const QString& caption, QWidget* parent, int left, int top, int width);
    QLineEdit* makeTextBox(const QString& name, QWidget* parent, int left, int top, int width);
    shared::LockableComboBox* makeCombo(const QString& name, QWidget* parent, int left, int top, int width);
    void resetColoursOnMouseMove(platform::Frame* frame);
    platform::Frame* makeFrame(const QString& name, const QString& caption, QWidget* parent, int left, int top,
                               int width, int height);

    void fillPickLists();
    // Beside the window, or (`now`) on this thread before it returns.
    void openPeople(bool now = false);
    void showQuickFill(platform::ListRows people);
    void showRememberedPerson();
    void setTabPositions();

    // The text boxes and combo boxes of the page, in the order they were made.
    QList<QWidget*> boxes() const;
    void setBoxesLocked(bool locked);
    void clearBoxes();
    personEditor::PersonEntries entries() const;
    QVariantList savedBoxValues() const;
    void WritePersonFields(const QVariantList& values);
    void showFields(bool withAnniversary);
    bool currentRowReadable();
    // Whether the people are read: where they could not be read when the
    // page opened (another program held the file, or it was damaged and has
    // been repaired since), they are read now, before the move or change
    // that needs them.
    bool peopleRead();

    enum class Move { First, Previous, Next, Last };
    void navigate(Move move);

    void onOption(int index);
    void startAdding();
    void startEditing();
    void cancelAdding();
    void cancelEditing();
    void backToMain();
    void editAnniversary();
    void setViewingLook();
    void dropUnsavedRow();
    void forgetFailedInsert(int count, std::optional<qint64> shown);
    void saveAsNewPerson(platform::Frame* panel);
    void editOfRemovedPerson();
    void showAfterRemoval();
    void backToViewing(platform::Frame* panel);
    bool savePhotoChange();
    void searchForName();
    void deletePerson();
    void deleteConfirmed(qint64 peopleId);

    void onQuickFill(int index);
    bool textBoxKey(QWidget* box, QKeyEvent* key);
    bool pickerKey(QWidget* picker, QKeyEvent* key);
    void onResize();

    std::unique_ptr<platform::Database> dbPeople;
    std::unique_ptr<platform::Recordset> m_rsPeople;
    platform::RowsModel* m_quickFill = nullptr;  // every person, as the quick-fill list shows them
    platform::ListFilling* m_filling = nullptr;   // of the quick-fill list and the browse set
    // The photo box. What the user did to the photo since the edit began is
    // its change(): only a change reaches the photo file when the edit is
    // finished.
    std::unique_ptr<shared::PhotoPanel> m_photo;
    // The fields a save writes, as they were when the edit began.
    personEditor::EditBegun m_editBegan;

    QLineEdit* txtFirst = nullptr;
    QLineEdit* txtPhone = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    shared::LockableComboBox* cboStreet = nullptr;
    shared::LockableComboBox* cboSex = nullptr;
    shared::LockableComboBox* cboBirthMonth = nullptr;
    shared::LockableComboBox* cboBirthDate = nullptr;
    shared::LockableComboBox* cboBirthYear = nullptr;
    platform::Label* lblCompleteAnn = nullptr;
    platform::Label* lblValues = nullptr;
    platform::Frame* fraAdd = nullptr;
    platform::Frame* fraEdit = nullptr;
    platform::Frame* fraNav = nullptr;
    platform::Frame* fraBirthday = nullptr;
    platform::Frame* fraGender = nullptr;
    platform::Frame* fraCombo = nullptr;
};

inline FrmNew& frmNew() { return platform::forms::instance<FrmNew>(); }
