#include "modHelp.h"

#include "program.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace modHelp {

namespace {

QPointer<QTextBrowser>& window() {
    static QPointer<QTextBrowser> w;
    return w;
}

QStringList& log() {
    static QStringList l;
    return l;
}

void open(const QString& page) {
    if (!window()) {
        window() = new QTextBrowser;
        window()->setObjectName(QStringLiteral("HelpWindow"));
        window()->setAttribute(Qt::WA_DeleteOnClose);
        window()->setWindowTitle(QStringLiteral("Kinfolio Help"));
        window()->resize(640, 480);
        window()->setSearchPaths({shared::programFile(QStringLiteral("help"))});
    }
    const QString path = shared::programFile(QStringLiteral("help/") + page);
    if (QFile::exists(path))
        window()->setSource(QUrl::fromLocalFile(path));
    else
        window()->setHtml(QStringLiteral("<h1>Kinfolio Help</h1>"));
    window()->show();
    window()->raise();
}

}  // namespace

void ShowContents() {
    log() << QStringLiteral("contents");
    open(QStringLiteral("contents.html"));
}

void ShowTopic(int topic) {
    log() << QStringLiteral("topic %1").arg(topic);
    open(QStringLiteral("topic%1.html").arg(topic));
}

void CloseHelp() {
    log() << QStringLiteral("close");
    if (window()) window()->close();
}

bool isHelpOpen() { return window() && window()->isVisible(); }
QStringList requests() { return log(); }
void clearRequests() { log().clear(); }

}  // namespace modHelp
