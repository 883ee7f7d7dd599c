#pragma once
// State shared between windows for one run of the program. Nothing here is
// saved. Keys are 64 bits wide.

#include <QtGlobal>

// modID
extern qint64 gCurrentPeopleID;
extern qint64 gSpouse1ID;
extern qint64 gSpouse2ID;
// modToolTips
extern bool gToolTipsOff;
// modImages
extern int gPhotoWidth;
extern int gPhotoHeight;
extern bool gContactsPageLoaded;
// modPrinterMargins
extern int gListY;
// modThemes
extern bool gCalendarThemed;

namespace shared {
// Puts every shared variable back to its value at program start.
void resetGlobals();
}  // namespace shared
