// The baselines of the idle benchmark: a Qt Widgets window of the program's size, empty, or with
// "--core W H" holding nothing but a particle core of that size on a black backdrop, the least a
// window showing the core at that size can cost.
#include "kit/HoloCore.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.resize(1440, 900);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 4 && arguments[1] == QStringLiteral("--core")) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::black);
        window.setPalette(palette);
        auto* core = new HoloCore(0.3, &window);
        const QSize size(arguments[2].toInt(), arguments[3].toInt());
        core->setGeometry(QRect(QPoint((1440 - size.width()) / 2, (900 - size.height()) / 2), size));
    }
    window.show();
    return application.exec();
}
