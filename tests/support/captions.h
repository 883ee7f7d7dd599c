#pragma once
// Checks of how a window presents its text: every caption fits its control in
// the control's own font, and no control draws in a family other than the
// designed ones (Liberation Sans and Liberation Serif).

#include <QString>
#include <QStringList>

class QWidget;

// One line per offending control of window (the window itself included,
// hidden controls too, since a page shows them later): its object name and
// what is wrong. Text is measured as a desktop at dpi dots per inch draws it,
// where the whole window is scaled by dpi / 96 and text is drawn at that dpi.
QStringList captionProblems(QWidget* window, int dpi);
