#pragma once
// The autostart dialog: makes the program start with the user's desktop
// session, or stops it, through the start-up entry, and says what became of
// the last choice.

#include "platform/widgets/form.h"

#include <QString>

class FrmAutoStart : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmAutoStart";

    FrmAutoStart();
    void Load() override;

    // Saves the start-up entry name (without extension) for target in folder
    // (the autostart folder when none is given); says so itself when it
    // cannot, and tells whether the entry was saved.
    bool CreateShortcut(const QString& targetPath, const QString& workingDirectory, const QString& name,
                        const QString& folder = QString());

private:
    void buildChoice(int shapeTop, const QString& shapeName, const QString& labelName, const QString& text,
                     int labelWidth, int option);
    void buildNotices();
    void buildOption(int index, const QString& caption, int top);
    void startAutomatically();
    void stopStartingAutomatically();
    void showOnlyNotice(int index);
};

inline FrmAutoStart& frmAutoStart() { return platform::forms::instance<FrmAutoStart>(); }
