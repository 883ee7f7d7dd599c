/*
 * Defines the run-wide shared variables, each starting at zero or false, and resets them to those
 * values.
 */
#include "globals.h"

#include "modMouseMove.h"

qint64 gCurrentPeopleID = 0;
qint64 gSpouse1ID = 0;
qint64 gSpouse2ID = 0;
bool gToolTipsOff = false;
int gPhotoWidth = 0;
int gPhotoHeight = 0;
bool gContactsPageLoaded = false;
int gListY = 0;
bool gCalendarThemed = false;

namespace shared {

void resetGlobals() {
    gCurrentPeopleID = 0;
    gSpouse1ID = 0;
    gSpouse2ID = 0;
    gToolTipsOff = false;
    gPhotoWidth = 0;
    gPhotoHeight = 0;
    gContactsPageLoaded = false;
    gListY = 0;
    gCalendarThemed = false;
    // The same call also clears the mouse-move module's flags.
    modMouseMove::resetFlags();
}

}  // namespace shared
