#pragma once
// The photo box of the two editor pages: the frame picPerson with the photo
// imgPerson inside it, the hidden drawing surface picFinal, and the buttons
// cmdAddPic ("Add or change image") and cmdDeletePic ("Delete image"). The
// buttons change only what the page shows; the page writes or removes the
// photo file when it saves, as change() tells it.

#include <QString>
#include <functional>

class QWidget;

namespace platform {
class Image;
class PictureBox;
class Window;
}  // namespace platform

namespace shared {

class PhotoPanel {
public:
    // What the user did to the shown photo since the page last took it from
    // its file or saved it.
    enum class Change { None, Replaced, Removed };

    struct Record {
        // The photo file of the record on show; empty when it has none.
        std::function<QString()> photoFile;
        // True while the record on show is a new one, whose photo a
        // cancelled choice leaves empty.
        std::function<bool()> isNew = [] { return false; };
    };

    // Makes the controls on page, the frame at the given place (twips) and
    // the two buttons, disabled, under it.
    PhotoPanel(platform::Window& page, int left, int top, int width, int height, Record record);

    bool hasPicture() const;
    void setButtonsEnabled(bool enabled);

    // Shows the photo file of the record on show afresh, or an empty frame.
    void showStored();
    // Empties the shown photo and forgets any change.
    void clear();
    void fit();
    // Takes the frame's present size as the size of an empty photo.
    void recordFrameSize();
    // Records the frame's size and fits the photo to it.
    void refit();

    Change change() const { return m_change; }
    void forgetChange() { m_change = Change::None; }
    // Runs after each choice of a picture and each "Delete image".
    std::function<void(Change)> changed;

    // Writes the shown photo as it is kept, drawn at 2.5 times its shown
    // size, to path. False when there is none or it could not be written.
    bool keep(const QString& path);

private:
    // Puts the photo file of the record on show into the image, unfitted;
    // nothing when there is none or it cannot be read.
    void loadStored();
    void addPicture();
    void restore();
    void deletePicture();
    void showFitted();

    platform::Window& m_page;
    Record m_record;
    platform::PictureBox* m_frame = nullptr;
    platform::Image* m_image = nullptr;
    platform::PictureBox* m_drawing = nullptr;
    QWidget* m_add = nullptr;
    QWidget* m_delete = nullptr;
    Change m_change = Change::None;
};

}  // namespace shared
