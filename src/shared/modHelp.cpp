#include "modHelp.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "program.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace modHelp {

namespace {

const char* const kContentsPage = "contents.html";

QString pagePath(const QString& page) { return shared::programFile(QStringLiteral("help/") + page); }

// The help window: the pages, a way back to the contents and back along
// the links followed.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
        setObjectName(QStringLiteral("HelpWindow"));
        setFont(platform::systemFont());
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Kinfolio Help"));
        resize(640, 520);

        auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
        contents->setObjectName(QStringLiteral("cmdContents"));
        auto* back = new QPushButton(QStringLiteral("&Back"), this);
        back->setObjectName(QStringLiteral("cmdBack"));
        back->setEnabled(false);
        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("txtHelp"));
        m_browser->setOpenExternalLinks(false);
        m_browser->setFont(platform::designedFont(QStringLiteral("Arial"), 10));

        auto* buttons = new QHBoxLayout;
        buttons->addWidget(contents);
        buttons->addWidget(back);
        buttons->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(buttons);
        layout->addWidget(m_browser);

        connect(contents, &QPushButton::clicked, this, [this] { showPage(QString::fromLatin1(kContentsPage)); });
        connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
        connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    }

    void showPage(const QString& page) {
        const QString path = pagePath(page);
        if (QFileInfo(path).isFile()) {
            m_browser->setSource(QUrl::fromLocalFile(path));
        } else {
            // As a help viewer does, the window itself says what is missing.
            m_browser->setHtml(QStringLiteral("<html><head><title>Kinfolio Help</title></head><body>"
                                              "<p>The help page %1 cannot be found in the program folder.</p>"
                                              "</body></html>")
                                   .arg(page.toHtmlEscaped()));
        }
    }

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

QPointer<HelpWindow>& window() {
    static QPointer<HelpWindow> w;
    return w;
}

QStringList& log() {
    static QStringList l;
    return l;
}

// Help asked for from a modal dialog must not be shut out by that dialog:
// the window then takes the input itself until it is closed.
void present(QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != w) {
        const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
        if (w->windowModality() != wanted) {
            w->hide();  // the modality of a shown window cannot change
            w->setWindowModality(wanted);
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

// The help window belongs to the main window: it opens over it, in its
// middle, and goes with it.
void open(const QString& page) {
    if (!window()) {
        QMdiArea* area = platform::forms::mdiArea();
        QWidget* main = area ? area->window() : nullptr;
        window() = new HelpWindow(main);
        if (main) window()->move(platform::frameGeometry(main).center() - window()->rect().center());
    }
    window()->showPage(page);
    present(window());
}

}  // namespace

void ShowContents() {
    log() << QStringLiteral("contents");
    open(QString::fromLatin1(kContentsPage));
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

QWidget* helpWindow() { return isHelpOpen() ? window().data() : nullptr; }

QString shownPage() {
    if (!isHelpOpen()) return QString();
    return QFileInfo(window()->browser()->source().toLocalFile()).fileName();
}

QString shownTitle() { return isHelpOpen() ? window()->browser()->documentTitle() : QString(); }

QStringList requests() { return log(); }
void clearRequests() { log().clear(); }

}  // namespace modHelp
