/*
 * Runs one dictation from the first press to the stored session. A press starts the recorder,
 * whose signals then update the screen; the next press goes through stopAndSave, whose callback
 * stores the text and hands the outcome to finished. m_mode picks what is visible: the recording
 * items, the same items cut down to a message, the transcript and two buttons after a failed save,
 * or the confirmation. refresh derives the widgets from m_mode and the recorder's state, so both
 * must be up to date before it is called.
 */
#include "dictation/TalkView.h"

#include "dictation/GlowingSymbol.h"
#include "dictation/RecordButton.h"
#include "dictation/TalkLook.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/HoloCore.h"
#include "kit/Theme.h"
#include "model/Session.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kInset = 40;
constexpr int kSpacing = 22;
constexpr int kCore = 340;
constexpr int kTranscriptHeight = 160;
constexpr int kTranscriptWidth = 820;
constexpr int kLineSpacing = 6;

// The colour goes into the palette's WindowText role, which QLabel paints its text with, so
// setTextColor can change it later without a style sheet.
QLabel* label(const QString& name, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* text = new QLabel(parent);
    text->setObjectName(name);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, color);
    text->setPalette(palette);
    text->setAlignment(Qt::AlignCenter);
    return text;
}

void setTextColor(QLabel* text, const QColor& color)
{
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, color);
    text->setPalette(palette);
}

// Starts from the application's font, so the family follows the desktop; the size is in pixels,
// not points.
QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

HUDButton* button(const QString& name, const QString& text, bool prominent, QWidget* parent)
{
    auto* hud = new HUDButton(text, prominent, Theme::cyan(), parent);
    hud->setObjectName(name);
    hud->setFocusPolicy(Qt::NoFocus); // Space and Escape belong to the overlay
    return hud;
}

} // namespace

// The column layout has to be installed before buildHeader, which reaches it through layout(), and
// the signals are connected only once the widgets they update exist. The closing calls bring the
// screen in line with a recorder that has not signalled anything yet, and start the one-second
// tick.
TalkView::TalkView(store::Context& context, MacAppState& state, RecorderFactory makeRecorder,
                   DictationClock clock, QWidget* parent)
    : HUDBackground(parent), m_context(context), m_state(state), m_clock(std::move(clock)),
      m_recorder(makeRecorder())
{
    setObjectName(QStringLiteral("talkView"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSpacing);
    buildHeader();
    column->addStretch(1);
    buildRecordingItems();
    buildConfirmationItems();
    column->addWidget(m_recordingItems);
    column->addWidget(m_confirmationItems);
    column->addStretch(1);

    MacRecorder* recorder = m_recorder.get();
    connect(recorder, &MacRecorder::stateChanged, this, &TalkView::refresh);
    connect(recorder, &MacRecorder::stoppingChanged, this, &TalkView::refresh);
    connect(recorder, &MacRecorder::startedAtChanged, this, &TalkView::refreshTimer);
    connect(recorder, &MacRecorder::levelChanged, this, [this] {
        m_core->setEnergy(m_recorder->level());
        m_recordButton->setLevel(m_recorder->level());
    });
    connect(recorder, &MacRecorder::transcriptChanged, this, &TalkView::showTranscript);
    // Goes straight to stopAndSave: in any state but recording, toggleRecording would start a new
    // recording instead of saving what was heard.
    connect(recorder, &MacRecorder::captureLost, this, &TalkView::stopAndSave);
    // Closed from anywhere (Escape in another window included): no recording goes on unseen.
    connect(&m_state, &MacAppState::talkingChanged, this, [this] {
        if (!m_state.talking())
            m_recorder->cancel();
    });
    showTranscript();
    refresh();
    scheduleTick();
}

// The recorder is shared and may outlive the view, so letting go of the pointer alone would not
// end a recording.
TalkView::~TalkView()
{
    m_recorder->cancel(); // a stop already pressed is not affected: it holds the recorder itself
    withdrawUnsaved();
}

void TalkView::buildHeader()
{
    auto* header = new QHBoxLayout;
    m_title = label(QStringLiteral("talkTitle"), withTracking(monoFont(11, 500), 1.8), Theme::ink3(), this);
    m_title->setText(TalkLook::header(m_clock.now()));
    header->addWidget(m_title);
    header->addStretch(1);
    auto* closeButton = button(QStringLiteral("closeButton"), QStringLiteral("Close"), false, this);
    connect(closeButton, &QAbstractButton::clicked, this, &TalkView::close);
    header->addWidget(closeButton);
    static_cast<QVBoxLayout*>(layout())->addLayout(header);
}

void TalkView::buildRecordingItems()
{
    m_recordingItems = new QWidget(this);
    auto* items = new QVBoxLayout(m_recordingItems);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(kSpacing);

    auto* control = new QWidget(m_recordingItems);
    // refresh finds this widget by its name and uses the result unchecked, so the name must be
    // changed in both places or in neither.
    control->setObjectName(QStringLiteral("recordControl"));
    control->setFixedSize(kCore, kCore);
    m_core = new HoloCore(0, control);
    m_core->setDrawsBackdrop(true); // the overlay's backdrop is still: nothing under the core repaints
    m_core->setGeometry(0, 0, kCore, kCore);
    m_recordButton = new RecordButton(control);
    const QSize buttonSize = m_recordButton->sizeHint();
    // Placed by hand, because the button lies on top of the core: a button 120 pixels wide would
    // start at x = (340 - 120) / 2 = 110. Being created after the core, it is also stacked above
    // it.
    m_recordButton->setGeometry(
        QRect(QPoint((kCore - buttonSize.width()) / 2, (kCore - buttonSize.height()) / 2), buttonSize));
    connect(m_recordButton, &QAbstractButton::clicked, this, &TalkView::toggleRecording);
    items->addWidget(control, 0, Qt::AlignHCenter);

    m_timer = label(QStringLiteral("timer"), displayFont(QStringLiteral("Rajdhani-SemiBold"), 30),
                    Theme::ink3(), m_recordingItems);
    items->addWidget(m_timer);
    m_hint = label(QStringLiteral("hint"), withTracking(monoFont(10.5, 500), 1.4), Theme::ink3(),
                   m_recordingItems);
    items->addWidget(m_hint);
    m_message = label(QStringLiteral("message"), systemFont(13), Theme::accent(), m_recordingItems);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    items->addWidget(m_message);

    m_transcript = new QTextEdit(m_recordingItems);
    m_transcript->setObjectName(QStringLiteral("transcript"));
    m_transcript->setReadOnly(true);
    m_transcript->setFocusPolicy(Qt::NoFocus);
    m_transcript->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_transcript->setFrameShape(QFrame::NoFrame);
    m_transcript->setFixedHeight(kTranscriptHeight);
    // Wrapping at a fixed pixel width keeps the line breaks the same whatever the width of the
    // window.
    m_transcript->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_transcript->setLineWrapColumnOrWidth(kTranscriptWidth);
    m_transcript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_transcript->setFont(systemFont(17));
    // Both the viewport's fill and the palette's Base colour have to go, or the editor would cover
    // the overlay's background.
    m_transcript->viewport()->setAutoFillBackground(false);
    QPalette palette = m_transcript->palette();
    palette.setColor(QPalette::Text, Theme::ink2());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_transcript->setPalette(palette);
    // Scroll indicators in the overlay's own quiet look, not the desktop's bright default.
    const QColor handle = Theme::withOpacity(Theme::ink3(), 0.5);
    m_transcript->verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px;"
            " min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(handle.red())
            .arg(handle.green())
            .arg(handle.blue())
            .arg(handle.alpha()));
    items->addWidget(m_transcript);

    buildSaveFailedItems();
    items->addWidget(m_saveFailedRow, 0, Qt::AlignHCenter);
}

void TalkView::buildSaveFailedItems()
{
    m_saveFailedRow = new QWidget(m_recordingItems);
    auto* row = new QHBoxLayout(m_saveFailedRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tryAgain =
        button(QStringLiteral("tryAgainButton"), QStringLiteral("Try again"), true, m_saveFailedRow);
    connect(tryAgain, &QAbstractButton::clicked, this, &TalkView::retrySave);
    row->addWidget(tryAgain);
    auto* copy = button(QStringLiteral("copyButton"), QStringLiteral("Copy text"), false, m_saveFailedRow);
    // Takes the text from the transcript on screen, not from the unsaved session. Trimming also
    // drops the lone space that showTranscript puts in when there is no text.
    connect(copy, &QAbstractButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_transcript->toPlainText().trimmed()); });
    row->addWidget(copy);
    m_saveFailedRow->hide();
}

void TalkView::buildConfirmationItems()
{
    m_confirmationItems = new QWidget(this);
    m_confirmationItems->setObjectName(QStringLiteral("confirmation"));
    auto* items = new QVBoxLayout(m_confirmationItems);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(kSpacing);
    auto* mark = new GlowingSymbol(QStringLiteral("checkmark.circle"), 70, Theme::cyan(), 0.8, 16,
                                   m_confirmationItems);
    mark->setObjectName(QStringLiteral("savedMark"));
    items->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title = label(QStringLiteral("savedTitle"), displayFont(QStringLiteral("Rajdhani-Bold"), 40),
                        Theme::ink(), m_confirmationItems);
    title->setText(QStringLiteral("SAVED"));
    items->addWidget(title);
    auto* note = label(QStringLiteral("savedNote"), systemFont(15), Theme::ink2(), m_confirmationItems);
    note->setText(TalkLook::kSavedNote);
    note->setWordWrap(true);
    items->addWidget(note);
    auto* done = button(QStringLiteral("doneButton"), QStringLiteral("Done"), true, m_confirmationItems);
    // Needs no withdrawUnsaved: this button is shown only in Mode::saved, which is reached with
    // m_unsaved null.
    connect(done, &QAbstractButton::clicked, this, [this] { m_state.setTalking(false); });
    items->addWidget(done, 0, Qt::AlignHCenter);
    m_confirmationItems->hide();
}

// Uses nothing of the view, so the callback in stopAndSave can run it after the view is gone. Text
// of white space alone gives the default outcome, nothing, and leaves the context untouched. When
// the save fails, the inserted session stays in the context and is handed back, because the caller
// decides what follows: another save, or its removal.
TalkView::SaveOutcome TalkView::saveSession(store::Context& context, const QString& text, double seconds,
                                            const QDateTime& now)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    SessionSegment segment;
    segment.mode = SegmentMode::Think;
    // The whole dictation becomes one segment from 0, with the same trimmed text as the session
    // itself.
    segment.start = 0;
    segment.text = trimmed;
    auto* session = new Session(QUuid::createUuid(), now, Session::typeRawFor(now), std::nullopt, seconds,
                                trimmed, {segment}, {}, QString::fromLatin1(Session::kAwaitingProcessing));
    context.insert(session);
    try {
        context.save();
    } catch (const store::StoreError& error) {
        return {SaveOutcome::failed, session, TalkLook::kSaveFailed + error.description()};
    }
    return {SaveOutcome::saved, session, {}};
}

// Shared by the button and Space. The isStopping check matters because the recorder is already
// idle during a stop, and a quick second press would start a new recording.
void TalkView::toggleRecording()
{
    if (m_mode != Mode::recording || m_recorder->isStopping())
        return;
    if (m_recorder->state().kind != MacRecorder::State::recording) {
        // Cleared before start(), since the state changes that follow make refresh read the flag.
        m_keptBeforeLoss = false;
        m_recorder->start();
        return;
    }
    stopAndSave();
}

void TalkView::stopAndSave()
{
    // The stop outlives the view: it keeps the recorder, and the context and the state live on.
    std::shared_ptr<MacRecorder> recorder = m_recorder;
    // Turns null when the view is destroyed, which tells the callback whether there is still a
    // screen to report to.
    QPointer<TalkView> view(this);
    store::Context* context = &m_context;
    MacAppState* state = &m_state;
    // The clock's now function is copied, as m_clock goes away with the view. It is called when
    // the text arrives, so the session is dated by the end of the stop, not by the press that
    // began it.
    recorder->stop([recorder, view, context, state, now = m_clock.now](const QString& text, double seconds) {
        const SaveOutcome outcome = saveSession(*context, text, seconds, now());
        if (view) {
            view->finished(outcome);
        } else if (outcome.kind == SaveOutcome::failed) {
            context->remove(outcome.session); // nobody is left to try again
            state->flash(outcome.message);
        }
    });
}

// Turns the outcome into what is shown. When there were no words the mode stays recording, so
// another press can start again.
void TalkView::finished(const SaveOutcome& outcome)
{
    switch (outcome.kind) {
    case SaveOutcome::nothing:
        refresh();
        return;
    case SaveOutcome::saved:
        // The recording items stay in this case, because the confirmation would hide the
        // recorder's failure message.
        if (m_recorder->state().kind == MacRecorder::State::failed) { // the microphone stopped
            m_keptBeforeLoss = true;
            refresh();
            return;
        }
        setMode(Mode::saved);
        return;
    case SaveOutcome::failed:
        m_unsaved = outcome.session;
        // Set before or after setMode alike, as refresh leaves the message's text alone in this
        // mode.
        m_message->setText(outcome.message);
        setMode(Mode::saveFailed);
        return;
    }
}

// The session is already in the context, so a retry is another save() and not a second insert. A
// further failure replaces the message and keeps m_unsaved for the next try.
void TalkView::retrySave()
{
    if (!m_unsaved)
        return;
    try {
        m_context.save();
    } catch (const store::StoreError& error) {
        m_message->setText(TalkLook::kSaveFailed + error.description());
        return;
    }
    // From here on the session is stored; without this, close or the destructor would remove it
    // again.
    m_unsaved = nullptr;
    setMode(Mode::saved);
}

// A session left behind would be stored by the next successful save of the context, although the
// person had closed the overlay. std::exchange clears the pointer, so the destructor finds nothing
// to remove once close has run.
void TalkView::withdrawUnsaved()
{
    if (m_unsaved)
        m_context.remove(std::exchange(m_unsaved, nullptr));
}

// The unsaved session is withdrawn before talking turns false, as that change may lead to the
// removal of this view.
void TalkView::close()
{
    m_recorder->cancel();
    withdrawUnsaved();
    m_state.setTalking(false);
}

void TalkView::setMode(Mode mode)
{
    m_mode = mode;
    refresh();
}

// Works everything out anew from m_mode and the recorder instead of tracking changes, which is why
// several signals can share it.
void TalkView::refresh()
{
    m_recordingItems->setVisible(m_mode != Mode::saved);
    m_confirmationItems->setVisible(m_mode == Mode::saved);
    const bool failedSave = m_mode == Mode::saveFailed;
    m_recordingItems->findChild<QWidget*>(QStringLiteral("recordControl"))->setVisible(!failedSave);
    m_timer->setVisible(!failedSave);
    m_hint->setVisible(!failedSave);
    m_saveFailedRow->setVisible(failedSave);
    // The message holds the store's error here, and going on would overwrite it with the
    // recorder's text.
    if (failedSave) {
        m_message->show();
        return;
    }
    const TalkLook::Recording look = TalkLook::recording(m_recorder->state(), m_recorder->isStopping());
    m_recordButton->setSymbol(look.symbol);
    m_hint->setText(look.hint.toUpper());
    // The flag alone is not enough: the added sentence belongs to a failure still on screen, not
    // to a recorder that has moved on.
    const bool kept = m_keptBeforeLoss && m_recorder->state().kind == MacRecorder::State::failed;
    m_message->setText(kept ? look.message + u' ' + TalkLook::kKeptBeforeLoss : look.message);
    m_message->setVisible(!look.message.isEmpty());
    refreshTimer();
}

// The time is worked out from startedAt at each call and not counted up, so a late tick causes no
// drift: started at 10:00:00, a call at 10:01:05 shows "01:05". The title is renewed here too, so
// that it changes at 15:00 while the overlay is open.
void TalkView::refreshTimer()
{
    const bool recording = m_recorder->state().kind == MacRecorder::State::recording;
    m_timer->setText(TalkLook::timerText(m_recorder->startedAt(), m_clock.now()));
    setTextColor(m_timer, recording ? Theme::accent() : Theme::ink3());
    m_title->setText(TalkLook::header(m_clock.now()));
}

// Each callback arms the next one, so a single call from outside keeps the tick going; a second
// call would start a parallel chain.
void TalkView::scheduleTick()
{
    m_clock.after(std::chrono::seconds(1), this, [this] {
        refreshTimer();
        scheduleTick();
    });
}

// Replaces the whole text each time, as transcript() is taken as the full text so far and not as
// an addition.
void TalkView::showTranscript()
{
    const QString text = m_recorder->transcript();
    m_transcript->clear();
    QTextCursor cursor(m_transcript->document());
    // The format has to be set before the text goes in: blocks made by line breaks in the text
    // take it over from this first one. LineDistanceHeight adds its pixels between lines and does
    // not fix their height.
    QTextBlockFormat format;
    format.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(text.isEmpty() ? QStringLiteral(" ") : text);
    m_transcript->setTextCursor(cursor);
    m_transcript->ensureCursorVisible();
    // Moves to the very end, so the newest words stay in view as the text grows.
    QScrollBar* bar = m_transcript->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// Depends on the overlay having the focus, which is why its Close, Done and save buttons decline
// it. The repeats of a held Space are swallowed, or holding the key would start and stop in turn.
// With a modifier pressed, both keys go to the base class.
void TalkView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            toggleRecording();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    HUDBackground::keyPressEvent(event);
}
