#pragma once

#include "app/storage/MacStoreLoader.h"
#include "app/storage/SingleInstanceLock.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QSize>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

class BootSequence;
class MacAppState;
class MacRootView;
class QMainWindow;
class QTimer;
class QWidget;

namespace store {
class Context;
}

// The application: one group of windows that all show the one journal store and the one application
// state. The store loader and the state are made on first use (the first window reads the loader once
// its first frame is painted, which opens the store) and kept until the application object goes. A
// window first shows the boot sequence alone; from its first frame on its content follows the loader:
// the root view once the store is open (it takes the sequence over), the failure screen while it is
// not. Main thread only.
class QuorvelMacApp : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kDefaultWindowSize{1440, 900};
    static constexpr QSize kMinimumContentSize{1180, 760};

    // `open` opens the store for the loader; openStore() when empty. `lockFolder` is where the
    // single-instance lock lives; the application-support folder when empty.
    explicit QuorvelMacApp(MacStoreLoader::Opener open = {}, const QString& lockFolder = {},
                           QObject* parent = nullptr);
    ~QuorvelMacApp() override;

    // Takes the single-instance lock, then opens the first window. False, with no window opened and the
    // store left alone, when the lock cannot be had; instanceLock() tells why. Whether a session is
    // stored is asked of the keychain on another thread meanwhile: the state starts unpaired unless the
    // answer is in, and becomes paired when a "yes" comes within kKeychainBound. A keychain that does
    // not answer leaves the program unpaired; it never holds the window up.
    bool start();
    static constexpr std::chrono::milliseconds kKeychainBound{3000};
    // Replaces the keychain question (ServerSession::isStored) and its bound; before start().
    void setKeychainQuestion(std::function<bool()> isStored, std::chrono::milliseconds bound);
    const SingleInstanceLock& instanceLock() const { return m_lock; }

    MacStoreLoader& loader();
    MacAppState& state();

    // Opens and shows one more window of the group.
    QMainWindow* newWindow();
    // The windows still open, oldest first.
    QList<QMainWindow*> windows() const;

    // The dark colours of every window, menus and dialogs included.
    static QPalette darkPalette();

private:
    MacStoreLoader::Opener m_open;
    SingleInstanceLock m_lock;
    std::unique_ptr<MacStoreLoader> m_loader;
    std::unique_ptr<MacAppState> m_state;
    void askKeychain();
    void takeKeychainAnswer();

    std::function<bool()> m_isStored;
    std::chrono::milliseconds m_keychainBound = kKeychainBound;
    std::future<bool> m_sessionStored; // the keychain's answer, while it is awaited
    QTimer* m_keychainWait = nullptr;  // looks for the answer until the bound has passed
    QElapsedTimer m_keychainAsked;
    bool m_keychainStored = false; // the answer, once taken in time
    QList<QPointer<QMainWindow>> m_windows;
};

// The content of a window once the store is open; it takes over `starting`, the boot sequence the
// window plays, when there is one.
MacRootView* makeRootView(store::Context& context, MacAppState& state, BootSequence* starting = nullptr);
