#pragma once
// Hover highlighting of the clickable label arrays. Each pair of routines
// works on the array of one name on whatever window it is given; a flag per
// pair makes every reset after the first one in a row cost nothing.

#include "platform/widgets/twips.h"

namespace platform {
class Window;
}

namespace modMouseMove {

extern bool gNamesClear;
extern bool gAllClear;
extern bool gOptionsClear;
extern bool gOptionsColorClear;
extern bool gDayClear;
extern bool gDataClear;
extern bool gRemindersClear;

void resetFlags();

// lblNames: lit = opaque and underlined.
void NamesMouseOver(platform::Window& frm, int index);
void NamesReset(platform::Window& frm);
// lblAll: as lblNames.
void AllMouseOver(platform::Window& frm, int index);
void AllReset(platform::Window& frm);
// lblOptions by back style: lit = opaque.
void OptionsMouseOver(platform::Window& frm, int index);
void OptionsReset(platform::Window& frm);
// lblOptions by text colour: lit = 0x418CD1, dark = black.
void OptionsColorMouseOver(platform::Window& frm, int index);
void OptionsColorReset(platform::Window& frm);
// lblDay and lblData by back style.
void DayMouseOver(platform::Window& frm, int index);
void DayReset(platform::Window& frm);
void DataMouseOver(platform::Window& frm, int index);
void DataReset(platform::Window& frm);
// lstReminders: visible cream lists go white; only the first call in a run looks.
void RemindersReset(platform::Window& frm);

constexpr unsigned kHoverTextColor = 0x418CD1;
using platform::kCream;

}  // namespace modMouseMove
