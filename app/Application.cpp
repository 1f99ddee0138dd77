#include "app/Application.h"

#include <QApplication>
#include <QMainWindow>

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
