#pragma once
// Help: the program's help window over the HTML pages in the program
// folder's help/ folder: its contents page (contents.html) and its numbered
// topics (topic<N>.html). The window is opened on the contents or on a topic,
// and closed with one call.

#include <QString>
#include <QStringList>

class QWidget;

namespace modHelp {

void ShowContents();
void ShowTopic(int topic);
// Closes the help window when it is open.
void CloseHelp();

bool isHelpOpen();
// The help window while it is open, else nullptr.
QWidget* helpWindow();
// The file name of the page the help window shows ("topic8.html"), empty
// when it is closed or shows no page.
QString shownPage();
// The title of the page shown.
QString shownTitle();

// What was asked of help in this run ("contents", "topic 2", "close").
QStringList requests();
void clearRequests();

}  // namespace modHelp
