#include "modThemes.h"

namespace modThemes {

void ApplyTheme() {
    // The looks of the six themes are not drawn yet: every window keeps the
    // colours it was designed with.
}

}  // namespace modThemes
