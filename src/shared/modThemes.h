#pragma once
// The theme routine: restyles every loaded window from the stored theme.

#include <QString>
#include <QStringList>

namespace modThemes {

// The six themes, in the order of the Themes menu.
enum Theme { Sports = 0, Garden, Music, Nature, WhiteBackground, BeigeBackground };

// Reads Options.Theme through the routine's own connection and restyles the
// loaded windows. Opening the database or the Options table throws to the
// caller; any later failure ends the routine quietly.
void ApplyTheme();

// Starts reading the page's picture in the theme last applied, on a thread of
// its own, for the page's next styling to take: the main window has it
// called before a page is built, and a page calls it as it starts loading
// (a reading of the same picture under way goes on); its picture (a whole
// page of it takes longer to decode than the page's names to read) is read
// meanwhile.
void ReadPictureAhead(const QString& page);

// The pages that show a theme picture, and the file of each page in each of
// the four picture themes ("guitarw.png"); empty for any other page or theme.
QStringList picturePages();
QString pictureFile(const QString& page, int theme);

}  // namespace modThemes
