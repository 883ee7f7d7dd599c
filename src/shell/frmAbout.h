#pragma once
// The about box: the program's name and version, the makers' logo and their
// support address, which opens a new mail to them.

#include "platform/widgets/form.h"

#include <QString>

class FrmAbout : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmAbout";
    static constexpr const char* SupportAddress = "support@kinfolio.example";

    FrmAbout();
    void Load() override;
    // The Compact command is held back while the box is open.
    bool blocksCompaction() const override { return true; }
    void setTips() override;

private:
    void buildPictures();
    void buildTexts();
    void buildOptions();
    void sendMail();
};

inline FrmAbout& frmAbout() { return platform::forms::instance<FrmAbout>(); }
