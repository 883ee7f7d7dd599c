#include "modImages.h"

#include "globals.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"

#include <QGroupBox>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace modImages {

using platform::passOver;

namespace {

struct InvalidValue : std::invalid_argument {
    InvalidValue() : std::invalid_argument("Invalid property value") {}
};

int widthTwips(const QWidget& w) { return platform::pixelsToTwips(w.width()); }
int heightTwips(const QWidget& w) { return platform::pixelsToTwips(w.height()); }

// A size that is set never drops below a pixel, however thin the picture.
int atLeastAPixel(double twips) { return std::max(1, platform::twipsToPixels(twips)); }

void setWidthTwips(QWidget& w, double twips) {
    if (!(twips >= 0) || twips > std::numeric_limits<int>::max()) throw InvalidValue();
    w.resize(atLeastAPixel(twips), w.height());
}

void setHeightTwips(QWidget& w, double twips) {
    if (!(twips >= 0) || twips > std::numeric_limits<int>::max()) throw InvalidValue();
    w.resize(w.width(), atLeastAPixel(twips));
}

int twiceMargin(int margin) {
    int twice = 0;
    if (__builtin_mul_overflow(margin, 2, &twice)) throw InvalidValue();
    return twice;
}

// Half the container's room left beside the image: rounded to a whole twip
// (halves to even), then halved with the remainder dropped.
int centredOffset(double room) { return int(std::nearbyint(room)) / 2; }

void fitEmpty(platform::Image& img) {
    if (gContactsPageLoaded) img.setStretch(false);
    setHeightTwips(img, gPhotoHeight);
    setWidthTwips(img, gPhotoWidth);
    img.move(0, 0);
}

}  // namespace

void FitImage(platform::Window&, platform::Image& img, int margin) {
    if (!img.hasPicture()) {
        fitEmpty(img);
        return;
    }
    img.setStretch(false);
    img.resize(img.picture().size());
    const float r = float(widthTwips(img)) / float(heightTwips(img));

    QWidget* container = img.parentWidget();
    if (!container) return;
    // A frame has no inner area of its own, so its outer size stands in.
    double cw = widthTwips(*container);
    double ch = heightTwips(*container);
    if (!qobject_cast<QGroupBox*>(container)) {
        cw = platform::pixelsToTwips(container->contentsRect().width());
        ch = platform::pixelsToTwips(container->contentsRect().height());
    }
    // A container without height has no proportion; the image is then fitted
    // to the container's width.
    const float cr = ch != 0 ? float(cw / ch) : 0.0f;

    // A step that cannot be done is left out and the fitting goes on with the next.
    if (cr < r) {
        passOver([&] { setWidthTwips(img, cw - twiceMargin(margin)); });
        passOver([&] { setHeightTwips(img, widthTwips(img) / r); });
    } else {
        passOver([&] { setHeightTwips(img, ch - twiceMargin(margin)); });
        passOver([&] { setWidthTwips(img, heightTwips(img) * r); });
    }
    img.setVisible(true);
    img.move(platform::twipsToPixels(centredOffset(cw - widthTwips(img))),
             platform::twipsToPixels(centredOffset(ch - heightTwips(img))));
    img.setStretch(true);
}

bool ShowInBox(platform::Window& frm, platform::PictureBox& box, platform::Image& img) {
    FitImage(frm, img, 0);
    if (!img.hasPicture()) {
        box.hide();
        return false;
    }
    box.resize(img.size());
    img.move(0, 0);
    box.show();
    return true;
}

}  // namespace modImages
