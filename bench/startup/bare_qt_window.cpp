// The yardstick of the start-up benchmark: the least a Qt program does to put
// a window on the screen. bare-qt-window [WIDTH HEIGHT]
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    const QStringList args = app.arguments();
    if (args.size() == 3)
        window.resize(args[1].toInt(), args[2].toInt());
    window.show();
    return app.exec();
}
