// The message box the dialog service shows: the buttons asked for, no icon
// beside the text whatever the buttons, and the program's icon on its window
// even before the program has a window.

#include "platform/widgets/dialogs.h"

#include "userInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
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

// Only a box asked to stand on top carries the hint, and a test reads back
// what the box carried.
TEST(MessageBox, StandsOnTopOnlyWhenAsked) {
    using platform::dialogs::Layer;
    for (const Layer layer : {Layer::Normal, Layer::OnTop}) {
        const bool onTop = layer == Layer::OnTop;
        const auto box = platform::dialogs::messageBox("Sorry", Buttons::OK, "Kinfolio", nullptr, layer);
        EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        platform::dialogs::test::enable();
        platform::dialogs::msgBox("Sorry", Buttons::OK, QString(), layer);
        EXPECT_EQ(platform::dialogs::test::shown().value(0).onTop, onTop);
        platform::dialogs::test::enable(false);
    }
}

TEST(MessageBox, BeforeAnyWindowTheBoxGivesTheApplicationItsDefaultIcon) {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    int asked = 0;
    platform::dialogs::setDefaultIcon([&] {
        ++asked;
        return QIcon(picture);
    });
    QIcon shownWith;
    const auto answerTheBox = [&] {
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownWith = box->windowIcon();
            userInput::click(box->buttons().first());
        });
    };
    answerTheBox();
    platform::dialogs::msgBox("The database file almanor2002.mdb is missing or cannot be opened. Kinfolio will close.");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(shownWith.isNull());
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), shownWith.cacheKey());

    // Once the application has an icon, the default is not read again.
    answerTheBox();
    platform::dialogs::msgBox("Sorry, but Kinfolio is already running. You can't open it a second time.");
    EXPECT_EQ(asked, 1);
    platform::dialogs::setDefaultIcon({});
}

}  // namespace
