#pragma once

#include "assistant/sheets/PairingView.h"
#include "kit/HUDBackground.h"
#include "kit/SheetLayer.h"

#include <QPointer>
#include <QString>

class HUDButton;
class HUDLabel;
class MacAppState;
class QLabel;
class QLayout;
class QLineEdit;
class SheetSwitch;

// The settings sheet's content (620 × 640): the first name used in greetings and prompts, whether
// this computer is paired with the phone's account (pairing and unpairing it), the cloud-sync
// preference for the next start, and the version. Make a new one for every presentation: it reads
// its starting values when it is made. "Done" and Escape close it by clearing state.showSettings.
//
// The pairing sheet it opens is a layer over its whole window; it is closed when the settings
// sheet closes or goes away, and its attempt with it.
class SettingsView : public HUDBackground {
    Q_OBJECT

public:
    explicit SettingsView(MacAppState& state, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The field's text as typed.
    QString firstName() const;
    bool syncOff() const { return m_syncOff; }
    bool isPairing() const { return m_pairingLayer != nullptr; }
    // The open pairing sheet's content; nullptr while none is open.
    PairingView* pairingView() const;

    // Stores the field's text, trimmed of spaces and tabs at both ends, as "profile.firstName".
    void saveFirstName();
    // Forgets the stored account session and role on this computer (no request is made) and marks
    // the state not paired.
    void unpair();
    // Opens a new pairing sheet, or closes the open one and stops its attempt.
    void setPairing(bool pairing);
    // Closes the settings sheet.
    void dismiss();

    // `name` without the space separators and tabs at its ends; line breaks are kept.
    static QString trimmedFirstName(const QString& name);

signals:
    void pairingChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLayout* buildHeader();
    QWidget* buildYouPanel();
    QWidget* buildAccountPanel();
    QWidget* buildSyncPanel();
    void setSyncOff(bool off);
    void showPaired();

    MacAppState& m_state;
    bool m_syncOff = false;
    // The pairing sheet is a layer on the window, which may outlast this sheet.
    QPointer<SheetLayer> m_pairingLayer;
    QPointer<PairingView> m_pairingView;

    QLineEdit* m_firstNameField = nullptr;
    HUDLabel* m_accountLabel = nullptr;
    QLabel* m_pairedText = nullptr;
    HUDButton* m_unpairButton = nullptr;
    QLabel* m_notPairedText = nullptr;
    HUDButton* m_pairButton = nullptr;
    SheetSwitch* m_syncSwitch = nullptr;
};
