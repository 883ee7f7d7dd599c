#pragma once
// The theme pictures of the program folder, drawn here.

#include <QString>

// Draws the picture of every page in each of the four picture themes into
// FOLDER (the program folder's themes/); false, after saying why, if it cannot.
bool writeThemePictures(const QString& folder);
