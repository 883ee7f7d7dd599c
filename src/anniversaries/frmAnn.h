#pragma once
// The anniversary editor: couples formed from the women and the men of the
// address book, their wedding date and photo; couples re-paired, recorded
// and deleted, every partner's own date copy kept in step.

#include "platform/data/database.h"
#include "platform/widgets/form.h"

#include <functional>
#include <memory>
#include <optional>

#include "anniversaries/coupleEdit.h"

namespace shared {
class LockableComboBox;
class PhotoPanel;
}  // namespace shared

namespace platform {
class Label;
class ListBox;
class ListFilling;
class RowsModel;
class WrappingLabel;
class Timer;
}  // namespace platform

class FrmAnn : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmAnn";
    FrmAnn();
    ~FrmAnn() override;
    // Begins reading the lists its load fills, before it is built.
    static void readListsAhead();

    void Load() override;
    void Unload() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

    // Empties and rebuilds the couples list from Ann, in stored order.
    void RefillCoupleList();

    // The couple whose photo the page shows and keeps: set by a partner
    // choice that finds the chosen person's couple, and by a save.
    std::optional<qint64> currentCouple() const { return m_annId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SideControls;
    SideControls side(anniversaries::Side s);

    void buildTitles();
    void buildPartners();
    void buildDate();
    void buildPhoto();
    void buildOptions();
    void buildDelete();
    void buildInstructions();
    platform::Label* makeLabel(const QString& name, const QString& caption, QWidget* parent, int left, int top,
                               int width, int index = -1);
    platform::ListBox* makeList(const QString& name, QWidget* parent, int left, int top, int width, int height);
    platform::WrappingLabel* makeChosenLabel(const QString& name, int top);
    shared::LockableComboBox* makePicker(const QString& name, int top);

    void fillPickers();
    void LoadPartnerLists(std::function<void()> filled);
    void preselect(anniversaries::Side s, qint64 peopleId);

    void onPartnerChosen(anniversaries::Side s);
    void selectPartnerOf(anniversaries::Side s, qint64 peopleId);
    void clearEntry();
    void showChosen(platform::WrappingLabel* label, const QString& name);
    void placeHusbandRow();

    void onOption(int index);
    bool CheckCoupleDate();
    void updateCouple();
    std::optional<qint64> saveCoupleOverChanges();
    void giveUpEdit();
    void rememberShown();
    QString personName(qint64 peopleId);
    void savePhoto(qint64 annId);
    void deleteCouple();
    void cancelEntry();
    void leaveFor(platform::Window& next);

    bool pickerKey(QObject* picker, const QKeyEvent& key);
    void onTimer();
    void onResize();

    anniversaries::WeddingDate pickedDate() const;
    void showDate(const anniversaries::WeddingDate& date);

    platform::ConnectionOnUse dbPeople;
    bool m_couplesAsked = false;  // the couples list was asked to fill since the page opened
    // The women and the men, read together; each partner list shows one kind.
    platform::RowsModel* m_partners = nullptr;
    platform::ListFilling* m_filling = nullptr;         // of the partner lists
    platform::ListFilling* m_coupleFilling = nullptr;   // of the couples list
    std::optional<qint64> m_wifeId;     // the chosen wife's PeopleID
    std::optional<qint64> m_husbandId;  // the chosen husband's
    std::optional<qint64> m_annId;
    // What the page showed of the chosen partners' couples, and the date it
    // filled the pickers with: an Update weighs what another writer (a
    // sync, another program) changed since against it.
    anniversaries::CoupleEditBegun m_began;
    // The photo box. What the user did to the photo since the couple was
    // chosen or saved is its change(): only a change reaches the photo file.
    std::unique_ptr<shared::PhotoPanel> m_photo;
    int m_ticks = 0;

    platform::ListBox* lstPartner1 = nullptr;
    platform::ListBox* lstPartner2 = nullptr;
    platform::ListBox* lstDelete = nullptr;
    platform::WrappingLabel* lblPartner1 = nullptr;
    platform::WrappingLabel* lblPartner2 = nullptr;
    platform::Label* lblDone1 = nullptr;
    shared::LockableComboBox* cboAnnMonth = nullptr;
    shared::LockableComboBox* cboAnnDate = nullptr;
    shared::LockableComboBox* cboAnnYear = nullptr;
    QWidget* fraDate = nullptr;
    platform::Timer* tmrTimer = nullptr;
};

inline FrmAnn& frmAnn() { return platform::forms::instance<FrmAnn>(); }
