#pragma once

#include <QObject>
#include <QString>

// App-wide announcements about the account, delivered on the main thread. Posting is safe from any
// thread; a post from another thread is queued and returns at once (it never waits for the main
// thread, which may itself be waiting for the poster).
class AccountNotifications : public QObject {
    Q_OBJECT

public:
    // Lives on the application's main thread, however it was first reached. Needs a
    // QCoreApplication.
    static AccountNotifications* instance();

    // The account server rejected the session and the stored session has just been deleted.
    // Unpairing does not post it.
    static void postSignedOut();
    // The month's allowance is used up; `resets` and `reason` as the server sent them.
    static void postLimitReached(const QString& resets, const QString& reason);

signals:
    void signedOut();
    void limitReached(const QString& resets, const QString& reason);

private:
    AccountNotifications() = default;
};
