#pragma once
// Help: the help window opened on its contents or on a numbered topic, and closed.

#include <QString>
#include <QStringList>

namespace modHelp {

void ShowContents();
void ShowTopic(int topic);
void CloseHelp();
bool isHelpOpen();
// What was asked of help in this run ("contents", "topic 2", "close"), for tests.
QStringList requests();
void clearRequests();

}  // namespace modHelp
