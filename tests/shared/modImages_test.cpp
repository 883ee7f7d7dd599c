/*
 * Checks that modImages::FitImage fits an Image inside its PictureBox or Frame. The image gets the
 * largest size with the picture's proportions, inset by a margin in twips and centred on the free
 * side, with stretching switched on and the image shown. A parameterised suite pairs container,
 * picture and margin sizes with the pixel geometry expected. Fixed tests cover a Frame parent, a
 * zero-height container, and an image without a picture, which takes the photo-frame size in
 * gPhotoWidth and gPhotoHeight at the corner. Globals are reset around every test so these sizes
 * and gContactsPageLoaded never carry over.
 */
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "shared/globals.h"
#include "shared/modImages.h"

#include <QPixmap>
#include <gtest/gtest.h>
#include <limits>

using platform::Form;
using platform::Frame;
using platform::Image;
using platform::PictureBox;

namespace {

// Sizes here are in pixels; the fitting works in twips, 15 to the pixel.
struct FitCase {
    // Also names the instantiated test, through the generator lambda at the end of
    // INSTANTIATE_TEST_SUITE_P.
    const char* name;
    QSize container;
    QSize picture;
    int margin;
    // Pixels, relative to the container, as QWidget::geometry() reports a child.
    QRect expected;
};

// Lets gtest show a failing case by its name rather than as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitImageTest : public ::testing::Test {
protected:
    void SetUp() override { shared::resetGlobals(); }
    void TearDown() override { shared::resetGlobals(); }

    // Only the size counts for the fit; the fill just gives the pixmap defined content.
    static QPixmap picture(QSize size) {
        QPixmap p(size);
        p.fill(Qt::darkBlue);
        return p;
    }

    Form form{"frmTest", Form::Kind::MdiChild, 9000, 6000};
};

class FitInPictureBox : public FitImageTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitInPictureBox, FillsTheLimitingSideAndCentres) {
    const FitCase& c = GetParam();
    auto* box = new PictureBox(&form);
    box->resize(c.container);
    auto* img = new Image(box);
    img->setPicture(picture(c.picture));
    // Hidden first so the test can see that FitImage shows it.
    img->hide();

    modImages::FitImage(form, *img, c.margin);

    EXPECT_EQ(img->geometry(), c.expected);
    EXPECT_TRUE(img->stretch());
    EXPECT_FALSE(img->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitInPictureBox,
    ::testing::Values(
        // cr 1.5 >= r 0.5: height-limited, centred across.
        FitCase{"PortraitInLandscape", {300, 200}, {100, 200}, 0, {100, 0, 100, 200}},
        // cr 1 < r 2: width-limited, centred down.
        FitCase{"LandscapeInSquare", {200, 200}, {400, 200}, 0, {0, 50, 200, 100}},
        // Same proportions take the height-limited branch: the height is the
        // container's less both margins, the width follows from it.
        FitCase{"EqualProportionsWithMargin", {300, 200}, {150, 100}, 150, {15, 10, 270, 180}},
        FitCase{"EqualProportionsFill", {300, 200}, {600, 400}, 0, {0, 0, 300, 200}},
        // 3015 - 1500 = 1515 twips of room: 757 to the left (not 758), 50 pixels.
        FitCase{"OddRemainderDropsTheHalf", {201, 100}, {100, 100}, 0, {50, 0, 100, 100}},
        // Twice the margin overflows: the width keeps the picture's own 6000
        // twips and the height follows from it.
        FitCase{"MarginOverflowSkipsThatStep",
                {200, 200},
                {400, 200},
                std::numeric_limits<int>::max(),
                {-100, 0, 400, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitImageTest, FrameContainerUsesItsOuterSize) {
    auto* frame = new Frame(&form);
    frame->setTitle("Photo");
    frame->resize(300, 200);
    auto* img = new Image(frame);
    img->setPicture(picture({100, 200}));

    modImages::FitImage(form, *img, 0);

    EXPECT_EQ(img->geometry(), QRect(100, 0, 100, 200));
    EXPECT_TRUE(img->stretch());
}

TEST_F(FitImageTest, ContainerWithoutHeightDoesNotFail) {
    auto* box = new PictureBox(&form);
    box->resize(200, 0);
    auto* img = new Image(box);
    img->setPicture(picture({100, 100}));

    // A container with no height must neither throw nor keep the image from taking the container's
    // full width.
    EXPECT_NO_THROW(modImages::FitImage(form, *img, 0));
    EXPECT_EQ(img->width(), 200);
    EXPECT_TRUE(img->stretch());
}

TEST_F(FitImageTest, WithoutPictureTakesThePhotoFrameSizeAtTheCorner) {
    // 1500 by 1200 twips is 100 by 80 pixels at 15 twips to the pixel, the size expected below.
    gPhotoWidth = 1500;
    gPhotoHeight = 1200;
    for (const bool contactsPage : {true, false}) {
        SCOPED_TRACE(contactsPage ? "contacts page" : "other page");
        gContactsPageLoaded = contactsPage;
        auto* box = new PictureBox(&form);
        box->resize(300, 200);
        auto* img = new Image(box);
        img->setStretch(true);
        // A stale corner and size that the fit must replace with the origin and the photo-frame
        // size.
        img->setGeometry(30, 40, 10, 10);
        img->hide();

        modImages::FitImage(form, *img, 0);

        EXPECT_EQ(img->geometry(), QRect(0, 0, 100, 80));
        // Only the contacts page switches stretching off; visibility is left alone.
        EXPECT_EQ(img->stretch(), !contactsPage);
        EXPECT_TRUE(img->isHidden());
    }
}

TEST_F(FitImageTest, ClearedPhotoRefitsToThePhotoFrame) {
    gPhotoWidth = 3000;
    gPhotoHeight = 3000;
    gContactsPageLoaded = true;
    auto* box = new PictureBox(&form);
    box->resize(200, 200);
    auto* img = new Image(box);
    img->setPicture(picture({400, 200}));
    modImages::FitImage(form, *img, 0);
    ASSERT_EQ(img->geometry(), QRect(0, 50, 200, 100));

    // With no picture the fit falls back to the 3000-twip photo frame, 200 by 200 pixels, and the
    // contacts-page flag turns stretching off.
    img->clearPicture();
    modImages::FitImage(form, *img, 0);

    EXPECT_EQ(img->geometry(), QRect(0, 0, 200, 200));
    EXPECT_FALSE(img->stretch());
}

}  // namespace
