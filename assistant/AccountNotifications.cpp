/*
 * Carries account news from whichever thread posts it to signals on the application's main thread.
 * Both post functions pass a small closure to onMainThread(), which compares the calling thread
 * with the one the shared object belongs to, then emits directly or queues the closure there.
 */
#include "assistant/AccountNotifications.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Emits on the main thread: at once when already there, else queued (never waiting for it).
template <typename Emit> void onMainThread(Emit emitSignal)
{
    AccountNotifications* notifications = AccountNotifications::instance();
    if (QThread::currentThread() == notifications->thread())
        emitSignal(notifications);
    else
        QMetaObject::invokeMethod(
            notifications, [notifications, emitSignal] { emitSignal(notifications); }, Qt::QueuedConnection);
}

} // namespace

AccountNotifications* AccountNotifications::instance()
{
    // A static's initializer runs once even when threads race here. That first caller may be a
    // worker, so the object is moved before the pointer is shared.
    static AccountNotifications* notifications = [] {
        auto* created = new AccountNotifications; // lives as long as the process
        if (QCoreApplication* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return notifications;
}

void AccountNotifications::postSignedOut()
{
    onMainThread([](AccountNotifications* notifications) { emit notifications->signedOut(); });
}

void AccountNotifications::postLimitReached(const QString& resets, const QString& reason)
{
    onMainThread([resets, reason](AccountNotifications* notifications) {
        emit notifications->limitReached(resets, reason);
    });
}
