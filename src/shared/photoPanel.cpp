/*
 * Builds and drives a page's photo area: a cream frame holding an image, a hidden drawing surface
 * and two buttons, all registered as controls of the page. Showing a photo runs loadStored and
 * then fit. addPicture and deletePicture change only what is on screen and report the resulting
 * Change through the optional changed callback. keep draws the fitted picture at 2.5 times its
 * shown size and writes it as a bitmap. m_record supplies the photo's path and whether the record
 * is new.
 */
#include "photoPanel.h"

#include "personPhotos.h"
#include "platform/core/userFile.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"
#include "shared/globals.h"
#include "shared/modImages.h"

#include <QFileInfo>
#include <QPushButton>

namespace shared {

namespace {

const char* const kNotAPicture = "Sorry, that is not a valid image format";
const char* const kPictureTooLarge = "Sorry, that picture is too large to be read";

// All sizes are in twips. The 390 step leaves a 45-twip gap below each 345-twip button. For
// example, a frame at top 1000 with height 2000 puts the buttons at 3060 and 3450.
constexpr int kGap = 60;            // between the frame and the first button
constexpr int kButtonHeight = 345;
constexpr int kButtonStep = 390;

template <class T>
T* makeControl(platform::Window& page, const QString& name, QWidget* parent) {
    auto* control = new T(parent);
    page.addControl(control, name);
    return control;
}

}  // namespace

PhotoPanel::PhotoPanel(platform::Window& page, int left, int top, int width, int height, Record record)
    : m_page(page), m_record(std::move(record)) {
    QWidget* form = page.widget();
    m_frame = makeControl<platform::PictureBox>(page, "picPerson", form);
    m_frame->setBackColor(platform::kCream);
    platform::moveTwips(m_frame, left, top, width, height);
    m_image = makeControl<platform::Image>(page, "imgPerson", m_frame);
    platform::moveTwips(m_image, 0, 0, width, height);
    m_image->hide();

    // The surface a photo is drawn on to be kept; never shown.
    m_drawing = makeControl<platform::PictureBox>(page, "picFinal", form);
    // This surface is only resized, by keep, to the drawing it is about to write.
    m_drawing->setGeometry(0, 0, 1, 1);
    m_drawing->hide();

    // Buttons start disabled until the page calls setButtonsEnabled. Each click handler captures
    // this, so the panel must outlive its buttons.
    auto button = [&](const char* name, const char* caption, int buttonTop, void (PhotoPanel::*onClick)()) {
        auto* b = makeControl<QPushButton>(page, name, form);
        b->setText(caption);
        platform::moveTwips(b, left, buttonTop, width, kButtonHeight);
        b->setEnabled(false);
        platform::on(b, &QPushButton::clicked, form, [this, onClick] { (this->*onClick)(); });
        return b;
    };
    const int firstButton = top + height + kGap;
    m_add = button("cmdAddPic", "Add or change image", firstButton, &PhotoPanel::addPicture);
    m_delete = button("cmdDeletePic", "Delete image", firstButton + kButtonStep, &PhotoPanel::deletePicture);
}

bool PhotoPanel::hasPicture() const { return m_image->hasPicture(); }

void PhotoPanel::setButtonsEnabled(bool enabled) {
    m_add->setEnabled(enabled);
    m_delete->setEnabled(enabled);
}

void PhotoPanel::showStored() {
    m_image->clearPicture();
    // The frame stays hidden while the picture is reloaded and fitted; showFitted shows it again.
    m_frame->hide();
    loadStored();
    showFitted();
}

// The image is shown again by the fitting only when it holds a picture.
void PhotoPanel::showFitted() {
    m_image->hide();
    m_image->setStretch(false);
    fit();
    m_frame->show();
}

void PhotoPanel::loadStored() {
    const QString path = m_record.photoFile();
    // With no photo file, or with a picture that cannot be read, the image is left cleared and
    // hidden.
    if (path.isEmpty()) return;
    const QImage picture = personPhotos::readPicture(path);
    if (picture.isNull()) return;
    // Without stretching the image takes the picture's own size, whose
    // proportions the fitting keeps.
    m_image->setStretch(false);
    m_image->setPicture(QPixmap::fromImage(picture));
    m_image->show();
}

// This only resets the panel's state; it does not refit the image or change whether it is visible.
void PhotoPanel::clear() {
    m_image->clearPicture();
    m_change = Change::None;
}

void PhotoPanel::fit() { modImages::FitImage(m_page, *m_image, 0); }

void PhotoPanel::recordFrameSize() {
    gPhotoWidth = platform::pixelsToTwips(m_frame->width());
    gPhotoHeight = platform::pixelsToTwips(m_frame->height());
}

void PhotoPanel::refit() {
    m_frame->hide();
    m_image->setStretch(false);
    // The frame's current size is stored in twips before the fit runs.
    recordFrameSize();
    fit();
    m_frame->show();
}

bool PhotoPanel::keep(const QString& path) {
    // The drawing uses the image's fitted size; for example, an image shown at 200 x 300 pixels
    // gives a 500 x 750 drawing. No picture gives a null drawing, which returns false before
    // anything is written.
    const QImage drawing = personPhotos::keptDrawing(m_image->picture(), m_image->size());
    if (drawing.isNull()) return false;
    m_drawing->resize(drawing.size());
    m_drawing->setPicture(QPixmap::fromImage(drawing));
    return personPhotos::writeBitmap(path, drawing);
}

void PhotoPanel::addPicture() {
    m_image->clearPicture();
    const auto path = platform::dialogs::openPicture();
    if (!path) {
        restore();
        return;
    }
    bool tooLarge = false;
    const QImage picture = personPhotos::readPicture(*path, &tooLarge);
    // The message is chosen in this order: too large to read, then an existing non-regular file
    // with its reason, otherwise an invalid format.
    if (picture.isNull()) {
        // A fifo or a device is refused unread, and says so.
        const QFileInfo chosen(*path);
        const QString notAFile = chosen.exists() && !chosen.isFile() ? platform::notAUserFile(*path) : QString();
        platform::dialogs::msgBox(tooLarge            ? QString::fromLatin1(kPictureTooLarge)
                                  : notAFile.isEmpty() ? QString::fromLatin1(kNotAPicture)
                                                       : QStringLiteral("Sorry, %1 cannot be read: %2.").arg(*path, notAFile));
        restore();
        return;
    }
    m_image->hide();
    m_image->setStretch(false);
    m_image->setPicture(QPixmap::fromImage(picture));
    fit();
    m_frame->show();
    // The choice counts as a change only once the new picture is shown and fitted; changed is
    // called only when it is set.
    m_change = Change::Replaced;
    if (changed) changed(m_change);
}

// After a cancelled or failed choice the stored photo of the record on show
// comes back; a new record's stays empty.
void PhotoPanel::restore() {
    if (!m_record.isNew()) loadStored();
    m_change = Change::None;
    showFitted();
}

void PhotoPanel::deletePicture() {
    // Unlike addPicture, the frame stays shown while the emptied image is refitted.
    m_image->clearPicture();
    m_change = Change::Removed;
    if (changed) changed(m_change);
    fit();
}

}  // namespace shared
