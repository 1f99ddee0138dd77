#pragma once

#include "state/MacSpace.h"
#include "state/UpdateCheck.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <chrono>
#include <optional>

// The window's shared state: the space shown, the selected entry, the sheets and overlays requested,
// whether this computer holds an account session, the notice banner and the update on offer. One per
// process, used on the main thread only. Each setter notifies only when the value changes, except
// setUpdate, which always notifies.
class MacAppState : public QObject {
    Q_OBJECT
public:
    // How long flash() shows a notice.
    static constexpr std::chrono::milliseconds kFlashDuration{3000};

    // `paired`: whether an account session is stored when the window opens (its creator asks the
    // keychain). It turns false by itself when the account server signs this computer out.
    explicit MacAppState(bool paired = false, QObject* parent = nullptr);

    MacSpace space() const { return m_space; }
    std::optional<QUuid> selectedEntryID() const { return m_selectedEntryID; }
    bool showAsk() const { return m_showAsk; }
    bool showSettings() const { return m_showSettings; }
    bool showLifeMap() const { return m_showLifeMap; }
    std::optional<QUuid> digInEntryID() const { return m_digInEntryID; }
    bool talking() const { return m_talking; }
    bool paired() const { return m_paired; }
    std::optional<QString> notice() const { return m_notice; }
    std::optional<UpdateCheck::Latest> update() const { return m_update; }

    void setSpace(MacSpace space);
    void setSelectedEntryID(std::optional<QUuid> id);
    void setShowAsk(bool show);
    void setShowSettings(bool show);
    void setShowLifeMap(bool show);
    void setDigInEntryID(std::optional<QUuid> id);
    void setTalking(bool talking);
    void setPaired(bool paired);
    void setNotice(std::optional<QString> notice);
    void setUpdate(std::optional<UpdateCheck::Latest> update);

    // Selects the entry (none included) and shows the journal space.
    void openEntry(std::optional<QUuid> id);
    // Shows `text` as the notice and clears it kFlashDuration later if the notice still reads `text`.
    // Flashing the same text again meanwhile does not extend it. Time asleep counts.
    void flash(const QString& text);

signals:
    void spaceChanged();
    void selectedEntryIDChanged();
    void showAskChanged();
    void showSettingsChanged();
    void showLifeMapChanged();
    void digInEntryIDChanged();
    void talkingChanged();
    void pairedChanged();
    void noticeChanged();
    void updateChanged();

private:
    MacSpace m_space = MacSpace::home;
    std::optional<QUuid> m_selectedEntryID;
    bool m_showAsk = false;
    bool m_showSettings = false;
    bool m_showLifeMap = false;
    std::optional<QUuid> m_digInEntryID;
    bool m_talking = false;
    bool m_paired = false;
    std::optional<QString> m_notice;
    std::optional<UpdateCheck::Latest> m_update;
};
