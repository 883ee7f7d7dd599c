// The floor of the start-up measured from outside: a bare Qt main window
// with an MDI area, the size of the program's main window, and nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare MDI window");
    window.setCentralWidget(new QMdiArea(&window));
    window.resize(768, 572);
    window.show();
    return app.exec();
}
