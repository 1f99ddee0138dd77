#pragma once

#include "assistant/ServerAPI.h"
#include "assistant/sheets/PairingSteps.h"
#include "kit/HUDBackground.h"
#include "platform/tasks/Task.h"

#include <QString>
#include <chrono>
#include <optional>

class HUDButton;
class MacAppState;
class PairedBadge;
class PairingCodeImage;
class QLabel;
class SheetSpinner;
class SheetTitle;

// The pairing sheet's content (460 × 560): asks the account server for a pairing code, shows it as
// a QR code of its link and as text, polls every two seconds until the phone claims it or it
// expires, then records the account's role and marks the application paired.
//
// The attempt belongs to the sheet: dismissing or destroying it stops the polling for good, so a
// later claim of that code cannot pair this computer. Only a claim already made is completed: its
// session is stored by then, so the state is marked paired even when the sheet has gone.
class PairingView : public HUDBackground {
    Q_OBJECT

public:
    enum class Phase { starting, codeShown, failed, paired };

    static constexpr std::chrono::milliseconds kPollInterval{2000};

    explicit PairingView(MacAppState& state, QWidget* parent = nullptr);
    ~PairingView() override;

    // What the sheet shows: paired once done, else the code while one is shown, else the failure
    // while there is one, else starting.
    Phase phase() const;
    const std::optional<ServerAPI::PairingStart>& start() const { return m_start; }
    const std::optional<QString>& error() const { return m_error; }
    bool isDone() const { return m_done; }

    // The wait before each poll; takes effect from the next attempt.
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

    // One attempt with a new code. The first showing runs it; "Try again" runs it again. An attempt
    // in progress is stopped first.
    void pair();
    // Stops the attempt in progress for good; nothing it was doing shows any more.
    void stop();
    // Stops the attempt and asks to be closed: "Cancel", "Done" and Escape.
    void dismiss();

signals:
    void phaseChanged();
    void dismissed();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void showStarted(const PairingSteps::StartResult& result);
    void showPollEnd(const PairingSteps::PollResult& result);
    void refresh();

    MacAppState& m_state;
    std::optional<ServerAPI::PairingStart> m_start;
    std::optional<QString> m_error;
    bool m_done = false;
    bool m_shownOnce = false;
    std::chrono::milliseconds m_pollInterval = kPollInterval;
    Task m_task;

    SheetTitle* m_heading = nullptr;
    PairedBadge* m_badge = nullptr;
    QLabel* m_pairedText = nullptr;
    HUDButton* m_doneButton = nullptr;
    PairingCodeImage* m_qrImage = nullptr;
    SheetTitle* m_codeText = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_waitingRow = nullptr;
    QLabel* m_errorText = nullptr;
    HUDButton* m_tryAgainButton = nullptr;
    SheetSpinner* m_startingSpinner = nullptr;
    HUDButton* m_cancelButton = nullptr;
};
