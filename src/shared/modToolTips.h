#pragma once
// Pop-up tips: clearing every tip of a window.

namespace platform {
class Window;
}

namespace modToolTips {

// Empties the tip of every control of the window.
void ClearTips(platform::Window& frm);
// What a window's load step does with its tips: clears them all when tips
// are off, else gives the window its own texts.
void ApplyTipsOnLoad(platform::Window& frm);

}  // namespace modToolTips
