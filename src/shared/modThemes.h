#pragma once
// The theme routine: restyles every loaded window from the stored theme.

namespace modThemes {

// The six themes, in the order of the Themes menu.
enum Theme { Sports = 0, Garden, Music, Nature, WhiteBackground, BeigeBackground };

void ApplyTheme();

}  // namespace modThemes
