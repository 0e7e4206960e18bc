/*
 * Opens one empty titled window and runs Qt's event loop until quit.
 */
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dunmarrow"));
    window.show();
    return app.exec();
}
