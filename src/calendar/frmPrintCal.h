#pragma once
// The printout dialog: prints the month the calendar page shows, in portrait
// or landscape, with or without the list of its events.

#include "calendarPrint.h"
#include "platform/widgets/form.h"

class QRadioButton;

namespace platform {
class CheckBox;
}

class FrmPrintCal : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmPrintCal";
    FrmPrintCal();

    void Load() override;
    void setTips() override;

    void Portrait();
    void Landscape();

private:
    void onOption(int index);
    void print(calendar::Format format);

    QRadioButton* optFormat[2] = {};
    platform::CheckBox* chkList = nullptr;
};

inline FrmPrintCal& frmPrintCal() { return platform::forms::instance<FrmPrintCal>(); }
