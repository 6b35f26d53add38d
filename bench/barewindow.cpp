// The yardstick for start-up: the least a Qt program does to put a window of the main window's
// size on the screen.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.setCentralWidget(new QWidget);
    window.centralWidget()->setFixedSize(717, 418);
    window.show();
    return app.exec();
}
