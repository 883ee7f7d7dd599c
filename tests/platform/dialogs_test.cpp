// The message box the dialog service shows: the buttons asked for, and no
// icon beside the text, whatever the buttons.

#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

using platform::dialogs::Buttons;

TEST(MessageBox, HasTheButtonsAskedForAndNoIcon) {
    const struct {
        Buttons buttons;
        QMessageBox::StandardButtons shown;
    } cases[] = {
        {Buttons::OK, QMessageBox::Ok},
        {Buttons::OKCancel, QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::YesNo, QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const auto& c : cases) {
        const auto box = platform::dialogs::messageBox("Please select notification method (text/audio)", c.buttons,
                                                       "Kinfolio");
        EXPECT_EQ(box->standardButtons(), c.shown) << int(c.buttons);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon) << int(c.buttons);
        EXPECT_TRUE(box->iconPixmap().isNull()) << int(c.buttons);
    }
}

}  // namespace
