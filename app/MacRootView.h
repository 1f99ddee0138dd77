#pragma once

#include <QWidget>

class MacAppState;

namespace store {
class Context;
}

// The content of every window once the store is open: the backdrop, the top bar, the current space, the
// dock, and above them the notice banner, the talk overlay, the boot overlay and the window's sheets.
// It reacts to the shared state only: every control that opens a space, a sheet or an overlay writes
// the state, and each root view on that state shows what it says.
class MacRootView : public QWidget {
    Q_OBJECT

public:
    MacRootView(store::Context& context, MacAppState& state, QWidget* parent = nullptr);
    ~MacRootView() override;

private:
    store::Context& m_context;
    MacAppState& m_state;
};
