#include "app/Application.h"

#include "app/ApplicationStyle.h"
#include "app/QuorvelMacApp.h"
#include "kit/Fonts.h"

#include <QApplication>
#include <QMessageBox>
#include <QThreadPool>
#include <cstdio>

namespace {

void refuseToStart(const SingleInstanceLock& lock)
{
    const QString title = lock.heldElsewhere() ? QStringLiteral("Quorvel is already running.")
                                               : QStringLiteral("Quorvel couldn't start.");
    const QString detail = lock.refusal();
    std::fprintf(stderr, "%s %s\n", qPrintable(title), qPrintable(detail));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvel"), title, QMessageBox::Ok);
    box.setInformativeText(detail);
    box.exec();
}

} // namespace

int runApplication(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QApplication::setStyle(new ApplicationStyle);
    QApplication::setPalette(QuorvelMacApp::darkPalette());
    // The font database is safe to use from any thread: the shipped fonts are registered while the
    // store opens, and the window's first font waits only for what is left of that.
    QThreadPool::globalInstance()->start(&registerShippedFonts);

    QuorvelMacApp app;
    if (!app.start()) {
        refuseToStart(app.instanceLock());
        return 1;
    }
    return application.exec();
}
