#include "app/MacRootView.h"

MacRootView::MacRootView(store::Context& context, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state)
{
}

MacRootView::~MacRootView() = default;
