#pragma once
// The reminder set-up page "Set reminders": for birthdays, anniversaries and
// calendar events, a day count and a mode (one day only or repeated), a
// cancel box and two captions each; how reminders are given (text, sound)
// and whether at start-up; previews of the clips. Every change is written
// to the settings row at once; closing checks that the choices make sense.

#include "platform/widgets/form.h"
#include "reminderSettings.h"

#include <QComboBox>
#include <array>
#include <functional>

class QRadioButton;

namespace platform {
class CheckBox;
class Database;
class Frame;
class Label;
class Timer;
}  // namespace platform

class FrmNotice : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmNotice";

    FrmNotice();
    void Load() override;
    bool QueryUnload() override;
    void Unload() override;
    void setTips() override;

    // True when loading could not read the settings; the page is then closed
    // without its checks.
    bool loadFailed() const { return m_loadFailed; }

    // The reset after the closing question: answer 2 (Cancel) switches every
    // kind off; any other answer does nothing.
    void CloseWarnings(int answer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KindControls {
        platform::Frame* frame = nullptr;
        QComboBox* days = nullptr;
        std::array<QRadioButton*, 2> modes{};
        platform::CheckBox* cancel = nullptr;
        platform::Label* status = nullptr;
        platform::Label* method = nullptr;
    };

    void buildMethodFrame();
    void buildKindFrame(reminders::Kind kind, int top);
    void buildOption(int index, const QString& caption, QWidget* parent, int left, int top, int width);
    KindControls& controlsOf(reminders::Kind kind) { return m_kinds[size_t(kind)]; }
    reminders::Kind kindOfCombo(QObject* watched, bool* found) const;

    // Runs a change on a fresh connection; a failure says so and shows the
    // settings the row holds.
    void act(const std::function<void(platform::Database&)>& change);
    void showStoredSettings();
    void showStoredKind(reminders::Kind kind, const reminders::KindSettings& stored);

    void loadSettings();
    void onDayCountChosen(reminders::Kind kind);
    void onModeSelected(reminders::Kind kind, int index);
    void takeDayCountAway(reminders::Kind kind, bool always);
    void onCancelBox(reminders::Kind kind);
    void onMethodBox(int index);
    void onStartUpBox();
    void onOption(int index);
    void onPreviewTick();
    QString previewStatus() const;
    void endPreview();

    void writeChoice(platform::Database& db, reminders::Kind kind, int mode, const QString& count);
    void setMethodCaption(platform::Label* caption);
    void setDayCount(QComboBox* combo, const QString& text);
    void unselectModes(reminders::Kind kind);

    std::array<KindControls, 3> m_kinds;
    std::array<platform::CheckBox*, 2> chkTextAudio{};
    platform::CheckBox* chkReminderOnStart = nullptr;
    platform::Timer* tmrTimerPreview = nullptr;
    bool m_loadFailed = false;
};

inline FrmNotice& frmNotice() { return platform::forms::instance<FrmNotice>(); }
