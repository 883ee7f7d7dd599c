#pragma once
// Picture fitting: a photo fitted into the control that holds it.

namespace platform {
class Window;
class Image;
class PictureBox;
}  // namespace platform

namespace modImages {

// Fits img, which sits in a picture box or a frame, into that container: as
// large as it allows with the picture's proportions kept, centred, margin
// twips free at each side of the limiting dimension. An image without a
// picture takes the size gPhotoWidth x gPhotoHeight at 0, 0 instead.
void FitImage(platform::Window& frm, platform::Image& img, int margin);

// Fits img into its photo box and shrinks the box to the fitted photo,
// keeping the box's top left corner, and shows it; a box whose image has no
// picture is hidden. True when a photo shows.
bool ShowInBox(platform::Window& frm, platform::PictureBox& box, platform::Image& img);

}  // namespace modImages
