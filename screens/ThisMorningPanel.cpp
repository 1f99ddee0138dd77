#include "screens/ThisMorningPanel.h"

#include "kit/BleedLayout.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "platform/store/Context.h"
#include "platform/store/ObservationTracker.h"
#include "screens/LineClampText.h"
#include "screens/ScoreDial.h"
#include "state/MacAppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ThisMorningPanel::ThisMorningPanel(MacAppState& state, QWidget* parent)
    : TitledPanel(QStringLiteral("This morning"), parent), m_state(state),
      m_tracker(new store::ObservationTracker(this))
{
    connect(m_tracker, &store::ObservationTracker::changed, this, &ThisMorningPanel::scheduleRefresh);

    // Everything goes straight into the body's column, whose padding leaves room for the dials'
    // and buttons' glow; without an entry only the invitation shows.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(14);

    m_title = SheetText::label({}, SheetText::systemFont(22, QFont::Medium), Theme::ink());
    m_title->setObjectName(QStringLiteral("title"));
    column->addWidget(m_title);
    m_text = new LineClampText(SheetText::systemFont(13), Theme::ink2(), 3, body);
    m_text->setObjectName(QStringLiteral("text"));
    column->addWidget(m_text);

    auto* dialRow = new QHBoxLayout;
    // What shows of the dials is 22 apart; their strokes and glows reach into the gaps.
    dialRow->setSpacing(22);
    dialRow->setContentsMargins(0, 4, 0, 4);
    for (const char* label : {"Mood", "Energy", "Focus"}) {
        auto* dial = new ScoreDial(QString::fromLatin1(label), body);
        m_dials.append(dial);
        dialRow->addLayout(new BleedLayout(dial, ScoreDial::glowPadding()));
    }
    dialRow->addStretch(1);
    column->addLayout(dialRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_open = new HUDButton(QStringLiteral("Open entry"), false, Theme::cyan(), body);
    m_open->setSymbol(QStringLiteral("arrow.up.right"));
    m_digIn = new HUDButton(QStringLiteral("Dig in"), false, Theme::cyan(), body);
    m_digIn->setSymbol(QStringLiteral("sparkles"));
    for (HUDButton* button : {m_open, m_digIn})
        actions->addLayout(new BleedLayout(button, button->buttonStyle().bleed(), Qt::AlignVCenter));
    actions->addStretch(1);
    column->addLayout(actions);

    m_empty = SheetText::label(QStringLiteral("Journal on your iPhone this morning and it lands here."),
                               SheetText::systemFont(13), Theme::ink3());
    m_empty->setObjectName(QStringLiteral("emptyText"));
    column->addWidget(m_empty);
    setBody(body);

    connect(m_open, &HUDButton::clicked, this, [this] {
        if (!m_entry)
            return;
        // Leaving Home deletes this panel; the switch waits until the click has been handled.
        QMetaObject::invokeMethod(
            &m_state, [state = &m_state, id = m_entry->id()] { state->openEntry(id); }, Qt::QueuedConnection);
    });
    connect(m_digIn, &HUDButton::clicked, this, [this] {
        if (m_entry)
            m_state.setDigInEntryID(m_entry->id());
    });
    refresh();
}

ThisMorningPanel::~ThisMorningPanel() = default;

QList<QWidget*> ThisMorningPanel::entryParts() const
{
    QList<QWidget*> parts{m_title, m_text, m_open, m_digIn};
    for (ScoreDial* dial : m_dials)
        parts << dial;
    return parts;
}

void ThisMorningPanel::setEntry(Entry* entry)
{
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_entry = entry;
    m_context = entry ? entry->context() : nullptr;
    if (m_context) {
        connect(static_cast<store::Context*>(m_context.data()), &store::Context::recordRemoved, this,
                &ThisMorningPanel::recordRemoved);
    }
    refresh();
}

void ThisMorningPanel::recordRemoved(store::Record* record)
{
    // An entry gone from the journal is not shown; the home screen hands over the next one.
    if (record == m_entry)
        setEntry(nullptr);
}

void ThisMorningPanel::scheduleRefresh()
{
    // A confirmation writes several properties in a row; the panel reads them all once afterwards.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &ThisMorningPanel::refresh, Qt::QueuedConnection);
}

void ThisMorningPanel::refresh()
{
    m_refreshPending = false;
    // Only what this reads (the entry's title, text, time and scores) triggers the next refresh.
    m_tracker->reset();
    m_summary = m_tracker->track([this] { return morningSummary(m_entry); });

    const bool hasEntry = m_entry != nullptr;
    setMeta(m_summary.meta);
    for (QWidget* part : entryParts())
        part->setVisible(hasEntry);
    m_empty->setVisible(!hasEntry);
    if (!hasEntry)
        return;
    m_title->setText(m_summary.title);
    m_text->setText(m_summary.text);
    for (qsizetype i = 0; i < m_dials.size() && i < m_summary.dials.size(); ++i)
        m_dials[i]->setValue(m_summary.dials[i].value);
}
