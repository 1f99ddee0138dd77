// The baseline: a Qt Widgets application showing one empty window of the program's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1440, 900);
    window.show();
    return application.exec();
}
