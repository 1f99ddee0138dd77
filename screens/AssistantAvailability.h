#pragma once

#include <QObject>

class MacAppState;

// Whether the assistant can be used, as the sheets show it. Asking is a keychain read over D-Bus,
// so it is never done while painting: the answer is read once when the sheet is built and again
// when it may have changed (pairing or unpairing, the settings sheet closing, the server signing
// the person out) or when a sheet is about to send (refresh()).
class AssistantAvailability : public QObject {
    Q_OBJECT

public:
    explicit AssistantAvailability(MacAppState& state, QObject* parent = nullptr);

    bool available() const { return m_available; }
    // Reads afresh; announces a change. Returns the new answer.
    bool refresh();

signals:
    void changed(bool available);

private:
    bool m_available;
};
