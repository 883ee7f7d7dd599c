#pragma once
// Picture fitting: a photo fitted into the control that holds it.

namespace platform {
class Window;
class Image;
}  // namespace platform

namespace modImages {

// Fits img, which sits in a picture box or a frame, into that container: as
// large as it allows with the picture's proportions kept, centred, margin
// twips free at each side of the limiting dimension. An image without a
// picture takes the size gPhotoWidth x gPhotoHeight at 0, 0 instead.
void FitImage(platform::Window& frm, platform::Image& img, int margin);

}  // namespace modImages
