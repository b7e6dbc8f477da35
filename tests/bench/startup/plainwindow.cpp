// The yardstick of the start-up benchmark: a plain window with a menu bar, a label
// and a status text, the least a program's first window shows (the text loads a font).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Окно"));
    window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("Справка"));
    window.setCentralWidget(new QLabel(QStringLiteral("Программа запущена")));
    window.statusBar()->showMessage(QStringLiteral("Готово"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
