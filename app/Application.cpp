#include "app/Application.h"

#include "app/ApplicationStyle.h"
#include "app/QuorvelMacApp.h"
#include "app/storage/StoreOpening.h"
#include "kit/Fonts.h"

#include <QApplication>
#include <QMessageBox>
#include <QThreadPool>
#include <cstdio>
#include <malloc.h>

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
    // The allocator's defaults suit servers, not a long-lived window: each thread that ever allocates
    // keeps an arena of its own, and after a large picture is freed the threshold for mapping large
    // blocks rises to its size, so later pictures come from the heap and stay resident once freed.
    // Two arenas and a fixed threshold give those pages back.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QApplication::setStyle(new ApplicationStyle);
    QApplication::setPalette(QuorvelMacApp::darkPalette());
    // The font database is safe to use from any thread: the shipped fonts are registered while the
    // store opens, and the window's first font waits only for what is left of that.
    QThreadPool::globalInstance()->start(&registerShippedFonts);

    int status = 0;
    {
        QuorvelMacApp app;
        if (!app.start()) {
            refuseToStart(app.instanceLock());
            return 1;
        }
        status = application.exec();
    }
    // The journal closes once the windows are gone, while the application still runs: its search
    // thread may be in the middle of a pass, which must not go on among the program's static objects
    // as they are destroyed at exit.
    StoreOpening::shared().close();
    return status;
}
