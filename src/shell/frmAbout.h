#pragma once
// The about box: the program's name and version, the makers' logo and their
// support address, which opens a new mail to them.

#include "platform/form.h"

#include <QString>

class FrmAbout : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmAbout";
    static constexpr const char* SupportAddress = "support@kinfolio.example";

    FrmAbout();
    void Load() override;
    void Unload() override;
    void setTips() override;

private:
    void buildPictures();
    void buildTexts();
    void buildOptions();
    void sendMail();
};

inline FrmAbout& frmAbout() { return platform::forms::instance<FrmAbout>(); }
