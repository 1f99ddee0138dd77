#include "state/MacAppState.h"

#include "assistant/AccountNotifications.h"
#include "state/SleepCountingTimer.h"

namespace {

template <typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

MacAppState::MacAppState(bool paired, QObject* parent) : QObject(parent), m_paired(paired)
{
    // The server ended the session and it is deleted: every view that offers pairing offers it again,
    // as the ask sheet already does, instead of "Unpair" for a session that is gone.
    connect(AccountNotifications::instance(), &AccountNotifications::signedOut, this,
            [this] { setPaired(false); });
}

void MacAppState::setSpace(MacSpace space)
{
    if (assign(m_space, space))
        emit spaceChanged();
}

void MacAppState::setSelectedEntryID(std::optional<QUuid> id)
{
    if (assign(m_selectedEntryID, id))
        emit selectedEntryIDChanged();
}

void MacAppState::setShowAsk(bool show)
{
    if (assign(m_showAsk, show))
        emit showAskChanged();
}

void MacAppState::setShowSettings(bool show)
{
    if (assign(m_showSettings, show))
        emit showSettingsChanged();
}

void MacAppState::setShowLifeMap(bool show)
{
    if (assign(m_showLifeMap, show))
        emit showLifeMapChanged();
}

void MacAppState::setDigInEntryID(std::optional<QUuid> id)
{
    if (assign(m_digInEntryID, id))
        emit digInEntryIDChanged();
}

void MacAppState::setTalking(bool talking)
{
    if (assign(m_talking, talking))
        emit talkingChanged();
}

void MacAppState::setPaired(bool paired)
{
    if (assign(m_paired, paired))
        emit pairedChanged();
}

void MacAppState::setNotice(std::optional<QString> notice)
{
    if (assign(m_notice, notice))
        emit noticeChanged();
}

void MacAppState::setUpdate(std::optional<UpdateCheck::Latest> update)
{
    m_update = std::move(update);
    emit updateChanged();
}

void MacAppState::openEntry(std::optional<QUuid> id)
{
    setSelectedEntryID(id);
    setSpace(MacSpace::journal);
}

void MacAppState::flash(const QString& text)
{
    setNotice(text);
    // Counted on a clock that runs on while the machine sleeps: a notice older than its time goes
    // as soon as the machine wakes.
    auto* timer = new SleepCountingTimer(this);
    connect(timer, &SleepCountingTimer::timeout, this, [this, timer, text] {
        timer->deleteLater();
        if (m_notice == text)
            setNotice(std::nullopt);
    });
    timer->startAt(SleepCountingTimer::now() + kFlashDuration.count());
}
