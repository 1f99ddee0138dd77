#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace store {
class Container;
}

// Holds the opened journal store for every window, or the text of the last failed open. Creating it
// opens the store at once; retry() opens again after a failure. Used on the main thread only; each
// setter notifies only when the value changes.
class MacStoreLoader : public QObject {
    Q_OBJECT
public:
    // Opens the store, or throws; the container it returns lives as long as the process.
    using Opener = std::function<store::Container&()>;

    // Opens with openStore() unless another opener is given. Never throws.
    explicit MacStoreLoader(Opener open = {}, QObject* parent = nullptr);

    // Set by the first successful open and never cleared.
    store::Container* container() const { return m_container; }
    // The full description of the last failed open; none once an open succeeds.
    std::optional<QString> error() const { return m_error; }

    // One more open attempt. Never throws.
    void retry();

    // The full text of a thrown error: its kind, code, message and paths where it has them, after a
    // sentence that says what to do when the store is in use elsewhere or the disk is full.
    static QString describe(std::exception_ptr error);

signals:
    void containerChanged();
    void errorChanged();

private:
    void attempt();

    Opener m_open;
    store::Container* m_container = nullptr;
    std::optional<QString> m_error;
};
