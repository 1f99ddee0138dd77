#include "app/QuorvelMacApp.h"

#include "app/BootSequence.h"
#include "app/FirstFrame.h"
#include "app/FreedMemory.h"
#include "app/MacRootView.h"
#include "app/StoreFailedView.h"
#include "assistant/ServerSession.h"
#include "features/SearchIndex.h"
#include "features/SearchWorker.h"
#include "kit/HUDBackground.h"
#include "kit/Theme.h"
#include "platform/store/Container.h"
#include "state/MacAppState.h"
#include "state/MacSpace.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <thread>

namespace {

// One window of the group. It holds no state of its own: what it shows comes from the shared loader
// and, once the store is open, the shared application state.
class QuorvelWindow : public QMainWindow {
public:
    explicit QuorvelWindow(QuorvelMacApp& app) : m_app(app)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // The window keeps the desktop's own frame and title bar: drawing the content under a hidden
        // title bar is not something every Linux window manager allows.
        setWindowTitle(QStringLiteral("Quorvel"));
        setPalette(QuorvelMacApp::darkPalette());
        // The first frame shows the boot sequence alone, which needs nothing of the store: opening the
        // store and building the window on it come right after that frame, and the root view takes the
        // sequence over where it is. Made first, so that its core's still parts are drawn on another
        // thread while the rest of the window is built.
        replaceContent(new BootSequence(nullptr), Content::starting);
        buildMenus();
        resize(QuorvelMacApp::kDefaultWindowSize);
        fillUnpaintedWithWindowColour(this);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        if (m_followsLoader)
            return;
        m_followsLoader = true;
        whenFirstFramePainted(this, [this] {
            MacStoreLoader& loader = m_app.loader();
            connect(&loader, &MacStoreLoader::containerChanged, this, &QuorvelWindow::showContent);
            connect(&loader, &MacStoreLoader::errorChanged, this, &QuorvelWindow::showContent);
            showContent();
        });
    }

private:
    void buildMenus()
    {
        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        addItem(file, QStringLiteral("New Window"), QKeySequence(Qt::CTRL | Qt::Key_N),
                [this] { m_app.newWindow(); });
        file->addSeparator();
        addItem(file, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                [this] { m_app.state().setShowSettings(true); });
        file->addSeparator();
        addItem(file, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                [] { QApplication::closeAllWindows(); });

        QMenu* journal = menuBar()->addMenu(QStringLiteral("&Journal"));
        addItem(journal, QStringLiteral("Ask your journal"), QKeySequence(Qt::CTRL | Qt::Key_K),
                [this] { m_app.state().setShowAsk(true); });
        addItem(journal, QStringLiteral("Talk to Quorvel"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                [this] { m_app.state().setTalking(true); });
        journal->addSeparator();
        for (MacSpace space : MacSpaces::allCases()) {
            addItem(journal, MacSpaces::rawValue(space), MacSpaces::shortcut(space),
                    [this, space] { m_app.state().setSpace(space); });
        }
    }

    template <typename Action>
    void addItem(QMenu* menu, const QString& text, const QKeySequence& shortcut, Action action)
    {
        QAction* item = menu->addAction(text);
        item->setShortcut(shortcut);
        connect(item, &QAction::triggered, this, action);
    }

    enum class Content { none, starting, backdrop, failure, root };

    void showContent()
    {
        MacStoreLoader& loader = m_app.loader();
        if (store::Container* container = loader.container()) {
            if (m_shown != Content::root)
                showRootView(*container);
        } else if (const std::optional<QString> error = loader.error()) {
            showFailure(*error, [&loader] { loader.retry(); });
        } else if (m_shown != Content::backdrop) {
            replaceContent(new HUDBackground, Content::backdrop);
        }
    }

    // Building the window reads the store (the top bar's live queries, and each space as it is shown):
    // a read that fails there is shown like a failed open, and "Try again" builds the window again.
    // The store stays open.
    void showRootView(store::Container& container)
    {
        MacRootView* root = nullptr;
        try {
            // Before any screen writes, so that the next question re-chunks what changes.
            SearchIndex::watch(container.mainContext());
            auto* starting =
                m_shown == Content::starting ? static_cast<BootSequence*>(centralWidget()) : nullptr;
            root = makeRootView(container.mainContext(), m_app.state(), starting);
        } catch (...) {
            showBuildFailure(MacStoreLoader::describe(std::current_exception()));
            return;
        }
        connect(root, &MacRootView::contentFailed, this, &QuorvelWindow::showBuildFailure);
        replaceContent(root, Content::root);
        // The search index reads its memory and catches up with the journal on its own thread, so that
        // the first question finds it ready.
        SearchWorker& worker = SearchWorker::of(container.mainContext());
        whenFirstFramePainted(root, [&worker] { worker.start(); });
        // A pass lets go of what it read when it ends (every chunk, when a journal is indexed anew):
        // the pages go back to the system then, not at the next change of space.
        connect(&worker, &SearchWorker::passEnded, root, [] { returnFreedMemory(); });
    }

    void showBuildFailure(const QString& error)
    {
        showFailure(error, [this] {
            m_shown = Content::none;
            showContent();
        });
    }

    void showFailure(const QString& error, std::function<void()> retry)
    {
        if (m_shown == Content::failure) {
            auto* failed = static_cast<StoreFailedView*>(centralWidget());
            failed->setError(error);
            failed->setOnRetry(std::move(retry));
        } else {
            replaceContent(new StoreFailedView(error, std::move(retry)), Content::failure);
        }
    }

    void replaceContent(QWidget* content, Content kind)
    {
        // The old content may be the failure screen whose button is still delivering its click.
        if (QWidget* old = takeCentralWidget()) {
            old->hide();
            old->deleteLater();
        }
        content->setMinimumSize(QuorvelMacApp::kMinimumContentSize);
        setCentralWidget(content);
        m_shown = kind;
    }

    QuorvelMacApp& m_app;
    Content m_shown = Content::none;
    bool m_followsLoader = false;
};

} // namespace

MacRootView* makeRootView(store::Context& context, MacAppState& state, BootSequence* starting)
{
    return new MacRootView(context, state, starting);
}

QuorvelMacApp::QuorvelMacApp(MacStoreLoader::Opener open, const QString& lockFolder, QObject* parent)
    : QObject(parent), m_open(std::move(open)), m_lock(lockFolder), m_isStored(&ServerSession::isStored)
{
}

QuorvelMacApp::~QuorvelMacApp()
{
    // Windows show the store through the loader and the state: they go first.
    for (const QPointer<QMainWindow>& window : std::as_const(m_windows))
        delete window.data();
}

void QuorvelMacApp::setKeychainQuestion(std::function<bool()> isStored, std::chrono::milliseconds bound)
{
    m_isStored = std::move(isStored);
    m_keychainBound = bound;
}

bool QuorvelMacApp::start()
{
    if (!m_lock.tryLock())
        return false;
    // The keychain answers over D-Bus, from a library loaded for it: that goes on while the store opens
    // and the window is built, instead of before the window's first frame.
    askKeychain();
    newWindow();
    return true;
}

// The question runs on a thread of its own that nobody waits for: a keyring that never answers keeps
// that thread, not the window or the program's exit.
void QuorvelMacApp::askKeychain()
{
    if (m_keychainAsked.isValid())
        return;
    m_keychainAsked.start();
    std::packaged_task<bool()> question(m_isStored);
    m_sessionStored = question.get_future();
    std::thread(std::move(question)).detach();
    m_keychainWait = new QTimer(this);
    m_keychainWait->setInterval(20);
    connect(m_keychainWait, &QTimer::timeout, this, &QuorvelMacApp::takeKeychainAnswer);
    m_keychainWait->start();
}

void QuorvelMacApp::takeKeychainAnswer()
{
    if (!m_sessionStored.valid())
        return;
    const bool answered = m_sessionStored.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    const bool late = std::chrono::milliseconds(m_keychainAsked.elapsed()) > m_keychainBound;
    if (!answered && !late)
        return;
    bool stored = false;
    if (answered) {
        try {
            stored = m_sessionStored.get();
        } catch (...) {
            // A keychain that fails to answer is one without a session.
        }
    }
    // Forgotten, not waited for: the future of a packaged task does not block when it goes.
    m_sessionStored = {};
    m_keychainWait->stop();
    // "No" changes nothing: the state starts unpaired, and the person may have paired meanwhile.
    if (stored && m_state)
        m_state->setPaired(true);
    m_keychainStored = stored;
}

MacStoreLoader& QuorvelMacApp::loader()
{
    if (!m_loader)
        m_loader = std::make_unique<MacStoreLoader>(m_open);
    return *m_loader;
}

MacAppState& QuorvelMacApp::state()
{
    if (!m_state) {
        askKeychain();
        takeKeychainAnswer();
        m_state = std::make_unique<MacAppState>(m_keychainStored);
    }
    return *m_state;
}

QMainWindow* QuorvelMacApp::newWindow()
{
    auto* window = new QuorvelWindow(*this);
    m_windows.append(window);
    window->show();
    return window;
}

QList<QMainWindow*> QuorvelMacApp::windows() const
{
    QList<QMainWindow*> open;
    for (const QPointer<QMainWindow>& window : m_windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}

QPalette QuorvelMacApp::darkPalette()
{
    QPalette palette;
    const QColor bg = Theme::bg();
    const QColor raised = bg.lighter(160);
    const QColor ink = Theme::ink();
    const QColor dim = Theme::ink3();
    palette.setColor(QPalette::Window, bg);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, bg.darker(120));
    palette.setColor(QPalette::AlternateBase, raised);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, Theme::amber());
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, dim);
    palette.setColor(QPalette::Highlight, Theme::cyan());
    palette.setColor(QPalette::HighlightedText, Theme::onInk());
    palette.setColor(QPalette::Link, Theme::cyan());
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dim);
    return palette;
}
