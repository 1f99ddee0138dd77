/*
 * Builds the question sheet and carries each question from the field to its finished turn. Return
 * or a pressed suggestion reaches ask(), which hands the text to the session, starts the request
 * and redraws; the request's callback writes the answer or error into the same turn by index and
 * redraws again. The session is the one source of what is shown: turn widgets are thrown away and
 * rebuilt from it, and only the waiting line is rewritten in place, by a timer. The area above the
 * turns follows the assistant's availability first and the session's wish for suggestions second.
 */
#include "screens/AskView.h"

#include "features/AskService.h"
#include "kit/BleedLayout.h"
#include "kit/ClampedText.h"
#include "kit/ClearScroll.h"
#include "kit/CornerBrackets.h"
#include "kit/DiscardLater.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/SheetSpinner.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "screens/AssistantAvailability.h"
#include "screens/BriefField.h"
#include "screens/NotPairedNote.h"
#include "screens/logic/AskCitation.h"
#include "screens/logic/RetryHint.h"
#include "state/GreetingFirstName.h"
#include "state/MacAppState.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kAskViewPadding = 30;

constexpr int kAskViewSpacing = 16;

// The question row: its frame and corner marks drawn inside the margin it keeps for their glow.
class QuestionRow : public QWidget {
public:
    QuestionRow()
    {
        // The frame is painted one bleed in from the widget's edge, so adding the bleed here keeps
        // the contents 12 inside the frame whatever the glow needs. With a bleed of 6 the contents
        // would start at 18 and the frame at 6.
        const int inset = 12 + CornerBrackets::bleed();
        setContentsMargins(0, 0, 0, 0);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(inset, inset, inset, inset);
        m_layout->setSpacing(10);
    }
    QHBoxLayout* row() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int bleed = CornerBrackets::bleed();
        const QRectF frame = QRectF(rect()).adjusted(bleed, bleed, -bleed, -bleed);
        painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.45), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so the half-pixel inset puts the line on whole
        // pixels; without it antialiasing would smear it over two.
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        CornerBrackets::paint(painter, frame, Theme::cyan(), 14);
    }

private:
    QHBoxLayout* m_layout;
};

// A suggestion: the question as plain text on a faint cyan band, as wide as the column.
class SuggestionChip : public QPushButton {
public:
    explicit SuggestionChip(const QString& text) : QPushButton(text)
    {
        setFont(SheetText::systemFont(14));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The 20 is the padding of 10 on each side that paintEvent() takes off again. The width is
    // rounded up so that a fraction of a pixel lost here doesn't elide a text that has room.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(int(std::ceil(ClampedText::oneLineWidth(QFontMetricsF(font()), text()))) + 20,
                     metrics.height() + 20);
    }
    // Lets a layout squeeze the chip below its text's width, which paintEvent() then elides; the
    // height never gives way.
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::withOpacity(Theme::cyan(), isDown() ? 0.12 : 0.05));
        painter.setPen(Theme::ink2());
        painter.setFont(font());
        const QRect inner = rect().adjusted(10, 10, -10, -10);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                         ClampedText::elideRight(QFontMetricsF(painter.font()), text(), inner.width()));
    }
};

// Only the label is in capitals; the session keeps the question as it was asked. Setting a new
// text on the label later bypasses this, so showWaiting() converts its text itself.
QLabel* upperCaption(const QString& text, const QFont& font, const QColor& color)
{
    return SheetText::label(text.toUpper(), font, color);
}

} // namespace

AskView::AskView(store::Context& context, MacAppState& state, QWidget* parent)
    : HUDBackground(parent), m_context(context), m_state(state),
      m_availability(new AssistantAvailability(state, this))
{
    setObjectName(QStringLiteral("askView"));
    setFixedSize(760, 640);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kAskViewPadding, kAskViewPadding, kAskViewPadding, kAskViewPadding);
    column->setSpacing(kAskViewSpacing);

    auto* header = new QHBoxLayout;
    auto* title =
        new SheetTitle(QStringLiteral("ASK YOUR JOURNAL"), displayFont(QStringLiteral("Rajdhani-Bold"), 30),
                       Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);
    title->setObjectName(QStringLiteral("askTitle"));
    header->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignVCenter));
    header->addStretch(1);
    auto* close = new HUDButton(QStringLiteral("Close"), false, Theme::cyan());
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, [this] { m_state.setShowAsk(false); });
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    column->addLayout(new BleedLayout(buildQuestionRow(), CornerBrackets::bleed()));

    // Keeps the place between the question row and the turns, so whatever showMiddle() puts in
    // later lands there, and nothing is shown there while it is empty.
    m_middleSlot = new QVBoxLayout;
    m_middleSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_middleSlot);

    auto* scroll = clearScrollArea(false);
    scroll->setObjectName(QStringLiteral("turnsScroll"));
    m_turnsHolder = new QWidget;
    m_turnsHolder->setObjectName(QStringLiteral("turns"));
    m_turnsColumn = new QVBoxLayout(m_turnsHolder);
    m_turnsColumn->setContentsMargins(0, 0, 0, 0);
    m_turnsColumn->setSpacing(22);
    scroll->setWidget(m_turnsHolder);
    // setWidget() makes the holder paint a background of its own; the sheet's shows through instead.
    m_turnsHolder->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // These fill the slot and the turns column, so both must exist by now. From here on a change
    // of availability rebuilds the middle alone and leaves the turns as they are.
    showMiddle();
    showTurns();
    connect(m_availability, &AssistantAvailability::changed, this, &AskView::showMiddle);
    // The countdown of a wait to try again, counted in whole seconds.
    m_retryTick.setInterval(250);
    connect(&m_retryTick, &QTimer::timeout, this, &AskView::showWaiting);
}

AskView::~AskView() = default;

const QStringList& AskView::suggestions()
{
    static const QStringList list{QStringLiteral("What's been draining my energy lately?"),
                                  QStringLiteral("When was I happiest this month?"),
                                  QStringLiteral("What do I keep putting off?"),
                                  QStringLiteral("Who have I been thinking about most?")};
    return list;
}

QWidget* AskView::buildQuestionRow()
{
    auto* row = new QuestionRow;
    row->setObjectName(QStringLiteral("questionRow"));
    auto* symbol = new QLabel;
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), 18, Theme::cyan(), devicePixelRatioF()));
    symbol->setFixedSize(18, 18);
    row->row()->addWidget(symbol, 0, Qt::AlignVCenter);

    m_field = SheetText::field(QStringLiteral("Ask anything about your life"), SheetText::systemFont(16));
    m_field->setObjectName(QStringLiteral("questionField"));
    connect(m_field, &QLineEdit::returnPressed, this, &AskView::ask);
    row->row()->addWidget(m_field, 1, Qt::AlignVCenter);

    m_spinner = new SheetSpinner(16, Theme::cyan());
    m_spinner->setObjectName(QStringLiteral("askingSpinner"));
    m_spinner->hide();
    row->row()->addWidget(m_spinner, 0, Qt::AlignVCenter);
    return row;
}

// The field is also the timer's context object, so the pending call is dropped if the field is
// destroyed before it runs.
void AskView::showEvent(QShowEvent* event)
{
    HUDBackground::showEvent(event);
    // The layer around the sheet gives the focus to its first control (Close) once everything is
    // shown; the question field takes it right after.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void AskView::ask()
{
    // The keychain is read again right before a request: the account may have gone meanwhile.
    const std::optional<AskSession::Submission> submission =
        m_session.submit(m_field->text(), m_availability->refresh());
    // Nothing was accepted, so the field keeps its text and no request starts. By this point
    // refresh() may already have rebuilt the middle, if the availability changed.
    if (!submission)
        return;
    m_field->clear();
    m_spinner->show();
    const int index = submission->index;
    ClaudeClient client;
    // The client may call this from wherever it runs, so the work is posted to the application's
    // event loop, and the guarded pointer is looked at only there. The wait is rounded up to whole
    // milliseconds, 1500.4 becoming 1501, so the countdown doesn't end early.
    client.retrying = [self = QPointer<AskView>(this)](const ClaudeClient::RetryWait& wait) {
        const qint64 ms = std::chrono::ceil<std::chrono::milliseconds>(wait.duration).count();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, status = wait.status, ms] {
                // The sheet may be gone, or the question finished, between posting and running; a
                // late notice would otherwise start a countdown for nothing.
                if (!self || !self->m_session.asking())
                    return;
                self->m_retry = RetryWait{status, QDeadlineTimer(ms)};
                self->m_retryTick.start();
                self->showWaiting();
            },
            Qt::QueuedConnection);
    };
    // The request takes the question from the submission, since the field has been cleared. The
    // captured index ties the outcome to its own turn.
    m_task =
        AskService::ask(this, submission->question, submission->earlier, greetingFirstName(), m_context,
                        client, [this, index](AskService::Outcome outcome) {
                            m_session.complete(index, std::move(outcome.answer), std::move(outcome.error));
                            // A leftover wait would make the next question open with an old
                            // countdown instead of the reading line. It is cleared before
                            // showTurns() so that the rebuilt turns can't pick it up.
                            m_retry.reset();
                            m_retryTick.stop();
                            m_spinner->hide();
                            showTurns();
                        });
    // Accepting a question can end the suggestions, so the middle is rebuilt along with the turns,
    // where the new question now shows its waiting line.
    showMiddle();
    showTurns();
}

void AskView::openCitation(int turnIndex, const QString& day)
{
    const AskCitation::Lookup lookup = AskCitation::find(m_context, day);
    // A cited day that can't be read as a date is ignored without a note.
    if (!lookup.day.isValid())
        return;
    if (!lookup.entry) {
        // One note exists for the whole sheet: pressing another day without an entry, in this turn
        // or a different one, moves or replaces it.
        m_noteTurn = turnIndex;
        m_note = AskCitation::missingNote(lookup.day);
        showTurns();
        return;
    }
    m_state.openEntry(lookup.entry->id());
    m_state.setShowAsk(false);
}

void AskView::showMiddle()
{
    // A pressed suggestion runs ask(), which comes back here while that chip is still handling its
    // click, so the old widget must not be deleted on the spot. On the first run there is no old
    // widget and this is null.
    discardLater(m_middle);
    m_middle = nullptr;
    if (!m_availability->available()) {
        m_middle = new NotPairedNote(QStringLiteral("Ask"), m_state);
    } else if (m_session.showsSuggestions()) {
        m_middle = new QWidget;
        m_middle->setObjectName(QStringLiteral("suggestions"));
        auto* stack = new QVBoxLayout(m_middle);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(new HUDLabel(QStringLiteral("Try"), {}, Theme::ink()));
        for (const QString& suggestion : suggestions()) {
            auto* chip = new SuggestionChip(suggestion);
            // The suggestion goes through the field like typed text, so it meets the same checks
            // in ask() and stays there to be sent again if it isn't accepted.
            connect(chip, &QPushButton::clicked, this, [this, suggestion] {
                m_field->setText(suggestion);
                ask();
            });
            stack->addWidget(chip);
        }
    }
    if (m_middle) {
        m_middleSlot->addWidget(m_middle);
        // On a visible sheet Qt would show a newly added child only in a later turn of the event
        // loop; showing it here avoids the gap. Before the sheet's first show, the child appears
        // together with it.
        if (isVisible())
            m_middle->show();
    }
}

void AskView::showTurns()
{
    // The old label lives on until its delayed deletion, so the guarded pointer wouldn't clear
    // itself yet and a timer tick could still write to a discarded line.
    m_waiting = nullptr;
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The stretch at the end is such an item too, with no widget.
    while (QLayoutItem* item = m_turnsColumn->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    const QList<AskTurn>& turns = m_session.turns();
    // Newest first: turns 0, 1 and 2 are laid out as 2, 1, 0. Each widget still gets its index in
    // the session, which the citation buttons pass on.
    for (int index = int(turns.size()) - 1; index >= 0; --index) {
        QWidget* widget = turnWidget(index, turns[index]);
        m_turnsColumn->addWidget(widget);
        if (m_turnsHolder->isVisible())
            widget->show();
    }
    m_turnsColumn->addStretch(1);
}

// A turn has three looks: an answer, else an error, else the waiting line. An answer wins if both
// are set.
QWidget* AskView::turnWidget(int index, const AskTurn& turn)
{
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("turn"));
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* question = upperCaption(turn.question, withTracking(monoFont(11, 600), 1.4), Theme::cyan());
    question->setObjectName(QStringLiteral("turnQuestion"));
    stack->addWidget(question);

    if (turn.answer) {
        auto* headline =
            SheetText::label(turn.answer->headline, SheetText::systemFont(18, QFont::Medium), Theme::ink());
        headline->setObjectName(QStringLiteral("turnHeadline"));
        headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(headline);
        for (const AskAnswer::Section& section : turn.answer->sections)
            stack->addWidget(new BriefField(section.heading, section.body));
        if (!turn.answer->sourceDates.isEmpty()) {
            auto* days = new QHBoxLayout;
            days->setSpacing(6);
            for (const QString& day : turn.answer->sourceDates) {
                auto* button = new HUDButton(day, false, Theme::cyan());
                button->setObjectName(QStringLiteral("citedDay"));
                connect(button, &QPushButton::clicked, this,
                        [this, index, day] { openCitation(index, day); });
                days->addWidget(button);
            }
            days->addStretch(1);
            stack->addLayout(days);
        }
        // The index starts at -1, which matches no turn, so no note shows until a day without an
        // entry is pressed.
        if (index == m_noteTurn) {
            auto* note = SheetText::label(m_note, monoFont(10, 500), Theme::ink3());
            note->setObjectName(QStringLiteral("citationNote"));
            stack->addWidget(note);
        }
    } else if (turn.error) {
        auto* error = SheetText::label(*turn.error, SheetText::systemFont(13), Theme::accent());
        error->setObjectName(QStringLiteral("turnError"));
        stack->addWidget(error);
    } else {
        auto* waiting = upperCaption(waitingText(), monoFont(10, 500), Theme::ink3());
        waiting->setObjectName(QStringLiteral("turnWaiting"));
        stack->addWidget(waiting);
        m_waiting = waiting;
    }
    return widget;
}

QString AskView::waitingText() const
{
    if (!m_retry)
        return QStringLiteral("Reading your journal\u2026");
    // Rounded up to whole seconds: 1200 ms left gives (1200 + 999) / 1000 = 2, 1 ms gives 1, and 0
    // comes only once the wait is over.
    const qint64 left = m_retry->end.remainingTime();
    return RetryHint::text(m_retry->status, int((left + 999) / 1000));
}

void AskView::showWaiting()
{
    if (m_waiting)
        m_waiting->setText(waitingText().toUpper());
    // Checked after the text is written, so the last tick still shows the zero. The wait itself is
    // kept, and the line stays that way until a new wait or the outcome arrives.
    if (m_retry && m_retry->end.hasExpired())
        m_retryTick.stop();
}
