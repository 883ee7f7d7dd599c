#pragma once
// Stand-ins for the pages and dialogs that are not built yet: each shows its
// title and a way back, so every menu command already leads somewhere.

#include "platform/controls.h"
#include "platform/form.h"

namespace shell {

// A page inside the main window: its title and "<< Main".
class StandInPage : public platform::Form {
    Q_OBJECT
public:
    StandInPage(const QString& name, const QString& title);
    void Load() override;
    bool holdsDatabase() const override { return true; }
    void setTips() override;

protected:
    platform::Frame* addPanel(const QString& name);
};

// A modal dialog: its title and "OK", which closes it.
class StandInDialog : public platform::Form {
    Q_OBJECT
public:
    StandInDialog(const QString& name, const QString& title);
    void Load() override;
};

}  // namespace shell

#define KINFOLIO_STANDIN_PAGE(Class, accessor, formName, title)          \
    class Class : public shell::StandInPage {                             \
    public:                                                               \
        static constexpr const char* FormName = formName;                 \
        Class();                                                          \
    };                                                                    \
    inline Class& accessor() { return platform::forms::instance<Class>(); }

#define KINFOLIO_STANDIN_DIALOG(Class, accessor, formName, title)        \
    class Class : public shell::StandInDialog {                           \
    public:                                                               \
        static constexpr const char* FormName = formName;                 \
        Class();                                                          \
    };                                                                    \
    inline Class& accessor() { return platform::forms::instance<Class>(); }


KINFOLIO_STANDIN_DIALOG(FrmNotice, frmNotice, "frmNotice", "Set reminders")
