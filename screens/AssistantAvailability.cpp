/*
 * Keeps the last known answer on whether the assistant can be used, reads it again on the app's
 * signals or on request, and signals only a real change.
 */
#include "screens/AssistantAvailability.h"

#include "assistant/AccountNotifications.h"
#include "features/MacAI.h"
#include "state/MacAppState.h"

AssistantAvailability::AssistantAvailability(MacAppState& state, QObject* parent)
    : QObject(parent), m_available(MacAI::isAvailable())
{
    connect(&state, &MacAppState::pairedChanged, this, &AssistantAvailability::refresh);
    connect(&state, &MacAppState::showSettingsChanged, this, [this, &state] {
        if (!state.showSettings())
            refresh();
    });
    connect(AccountNotifications::instance(), &AccountNotifications::signedOut, this,
            &AssistantAvailability::refresh);
}

bool AssistantAvailability::refresh()
{
    const bool available = MacAI::isAvailable();
    if (available != m_available) {
        // Stored before the signal, because slots such as AskView::showMiddle() ask available()
        // while handling it.
        m_available = available;
        emit changed(available);
    }
    return m_available;
}
