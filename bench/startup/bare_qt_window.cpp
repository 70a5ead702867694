// The yardstick of the start-up benchmark: the least a Qt program does to put
// a window on the screen. bare-qt-window [--text] [WIDTH HEIGHT]
// With --text the window also shows one line of text, so the font system is
// brought up as any window with text must.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool text = args.removeAll(QStringLiteral("--text")) > 0;
    const bool edit = args.removeAll(QStringLiteral("--edit")) > 0;
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    if (args.size() == 3)
        window.resize(args[1].toInt(), args[2].toInt());
    if (text)
        (new QLabel(QStringLiteral("Fichier extrait de RIVO :"), &window))->move(32, 24);
    if (edit)
        (new QLineEdit(&window))->setGeometry(208, 24, 201, 21);
    window.show();
    return app.exec();
}
