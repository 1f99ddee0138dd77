/*
 * Runs one pairing attempt at a time and redraws the sheet from three fields: m_done, m_start and
 * m_error. pair() asks for a code on a worker, showStarted() takes the answer and starts a second
 * worker that polls, and showPollEnd() records how the polling ended. Both jobs are held in
 * m_task, so cancelling it stops whichever one is running. Each step changes the fields first and
 * then calls refresh(), which works out the phase and sets the widgets to match. A claim also
 * travels a second path, through the application object to the MacAppState, which does not depend
 * on the sheet.
 */
#include "assistant/sheets/PairingView.h"

#include "assistant/sheets/PairedBadge.h"
#include "assistant/sheets/PairingCode.h"
#include "assistant/sheets/PairingCodeImage.h"
#include "kit/BleedLayout.h"
#include "kit/CornerBrackets.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/SheetSpinner.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "state/MacAppState.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kPairingViewPadding = 32;
constexpr int kPairingViewSpacing = 18;

const QString kExpired = QStringLiteral("The code expired. Try again.");

} // namespace

// Sends no request: refresh() leaves the sheet in the starting phase and the first showEvent()
// calls pair(). buildLayout() has to run before refresh(), which uses the widget pointers
// unchecked.
PairingView::PairingView(MacAppState& state, QWidget* parent) : HUDBackground(parent), m_state(state)
{
    setFixedSize(460, 560);
    setFocusPolicy(Qt::StrongFocus);
    buildLayout();
    refresh();
}

PairingView::~PairingView() = default;

// Makes the widgets of all four phases once, in one column; refresh() then only shows, hides and
// fills them.
void PairingView::buildLayout()
{
    m_heading =
        new SheetTitle(QStringLiteral("PAIR WITH IPHONE"), displayFont(QStringLiteral("Rajdhani-Bold"), 30),
                       Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);

    m_badge = new PairedBadge;
    m_pairedText = SheetText::label(QStringLiteral("This computer is now using your Quorvel account."),
                                    SheetText::systemFont(14), Theme::ink2(), Qt::AlignHCenter);
    m_doneButton = new HUDButton(QStringLiteral("Done"), true, Theme::cyan());
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    connect(m_doneButton, &QPushButton::clicked, this, &PairingView::dismiss);

    m_qrImage = new PairingCodeImage;
    m_codeText = new SheetTitle({}, withTracking(monoFont(26, 700), 6), Theme::cyan(),
                                Theme::withOpacity(Theme::cyan(), 0.7), 8);
    m_codeText->setObjectName(QStringLiteral("codeText"));
    m_hint = SheetText::label(
        QStringLiteral(
            "On your iPhone: Quorvel \u203A Settings \u203A Pair a Mac. Scan this, or type the code."),
        SheetText::systemFont(13), Theme::ink2(), Qt::AlignHCenter);
    // Wrapped in a widget of its own so that one setVisible() hides the spinner and its text
    // together.
    m_waitingRow = new QWidget;
    auto* waiting = new QHBoxLayout(m_waitingRow);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(new SheetSpinner(12, Theme::ink3()));
    auto* waitingText = SheetText::label(QStringLiteral("Waiting for your iPhone").toUpper(),
                                         monoFont(10, 500), Theme::ink3());
    waitingText->setWordWrap(false);
    waiting->addWidget(waitingText);

    m_errorText = SheetText::label({}, SheetText::systemFont(13), Theme::accent(), Qt::AlignHCenter);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_tryAgainButton = new HUDButton(QStringLiteral("Try again"), false, Theme::cyan());
    m_tryAgainButton->setObjectName(QStringLiteral("tryAgainButton"));
    connect(m_tryAgainButton, &QPushButton::clicked, this, &PairingView::pair);

    m_startingSpinner = new SheetSpinner(32, Theme::ink2());

    m_cancelButton = new HUDButton(QStringLiteral("Cancel"), false, Theme::cyan());
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, &PairingView::dismiss);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPairingViewPadding, kPairingViewPadding, kPairingViewPadding,
                               kPairingViewPadding);
    column->setSpacing(kPairingViewSpacing);
    // This stretch and its equal at the bottom share the spare height, so the column stays centred
    // whichever widgets are visible.
    column->addStretch(1);
    column->addLayout(new BleedLayout(m_heading, m_heading->glowPadding(), Qt::AlignHCenter));
    column->addLayout(new BleedLayout(m_badge, PairedBadge::glowPadding(), Qt::AlignHCenter));
    column->addWidget(m_pairedText);
    column->addLayout(new BleedLayout(m_doneButton, m_doneButton->buttonStyle().bleed(), Qt::AlignHCenter));
    column->addLayout(new BleedLayout(m_qrImage, CornerBrackets::bleed(), Qt::AlignHCenter));
    column->addLayout(new BleedLayout(m_codeText, m_codeText->glowPadding(), Qt::AlignHCenter));
    column->addWidget(m_hint);
    column->addWidget(m_waitingRow, 0, Qt::AlignHCenter);
    column->addWidget(m_errorText);
    column->addWidget(m_tryAgainButton, 0, Qt::AlignHCenter);
    column->addWidget(m_startingSpinner, 0, Qt::AlignHCenter);
    column->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The order of the tests matters. A claimed code leaves m_start set, so m_done has to be tested
// first or the sheet would go on showing the code.
PairingView::Phase PairingView::phase() const
{
    if (m_done)
        return Phase::paired;
    if (m_start)
        return Phase::codeShown;
    if (m_error)
        return Phase::failed;
    return Phase::starting;
}

void PairingView::pair()
{
    m_task.cancel();
    m_start.reset();
    m_error.reset();
    refresh();

    ServerAPI* api = &ServerAPI::shared();
    // The device name is read here, while the capture is made, and not on the worker.
    m_task = Task::run(
        this,
        [api, name = PairingSteps::deviceName()](std::stop_token stop) {
            return PairingSteps::startPairing(*api, name, stop);
        },
        [this](const PairingSteps::StartResult& result) { showStarted(result); });
}

void PairingView::showStarted(const PairingSteps::StartResult& result)
{
    if (!result.start) {
        if (result.failure) {
            m_error = result.failure;
            refresh();
        }
        return;
    }
    // The code is on screen before the polling starts, and phase() stays codeShown until
    // showPollEnd() or a new pair() changes the fields.
    m_start = result.start;
    refresh();

    ServerAPI* api = &ServerAPI::shared();
    const auto deadline = PairingSteps::deadline(PairingSteps::Clock::now(), m_start->expiresIn);
    // Becomes null if the state is destroyed before the queued call below runs, which is why the
    // test sits inside that call.
    QPointer<MacAppState> state(&m_state);
    // Runs on the worker; the state, not this sheet, receives the claim, so that a claim the server
    // has already answered is recorded even when the sheet has closed meanwhile.
    auto claimed = [state](const std::optional<QString>& role) {
        // The application object is the context because Qt drops a queued call when its context is
        // destroyed; with the sheet as context, closing it could lose the claim.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, role] {
                if (state)
                    PairingSteps::completePairing(*state, role);
            },
            Qt::QueuedConnection);
    };
    // The code and the interval are copied into the job, so pair() may reset m_start, and
    // setPollInterval() may change the member, while the worker still runs.
    m_task = Task::run(
        this,
        [api, start = *m_start, deadline, interval = m_pollInterval, claimed](std::stop_token stop) {
            return PairingSteps::pollUntilClaimed(*api, start, deadline, interval, stop, claimed);
        },
        [this](const PairingSteps::PollResult& polled) { showPollEnd(polled); });
}

// An expired or failed end has to clear m_start as well as set m_error: phase() looks at the code
// first, so the failure would otherwise stay hidden behind it.
void PairingView::showPollEnd(const PairingSteps::PollResult& result)
{
    switch (result.end) {
    case PairingSteps::PollResult::End::claimed:
        m_done = true;
        break;
    case PairingSteps::PollResult::End::expired:
        m_start.reset();
        m_error = kExpired;
        break;
    case PairingSteps::PollResult::End::failed:
        m_start.reset();
        m_error = result.failure;
        break;
    case PairingSteps::PollResult::End::cancelled:
        // No refresh here: a pair() that cancelled the job has already drawn its own starting
        // phase, and stop() leaves the last phase as it was.
        return;
    }
    refresh();
}

void PairingView::stop()
{
    m_task.cancel();
}

void PairingView::dismiss()
{
    // Stopped before the signal goes out, since a receiver may close the sheet from its slot.
    // Nothing of the view is used after the emit.
    stop();
    emit dismissed();
}

// Has to follow each change to m_done, m_start or m_error, as nothing else updates the widgets. It
// emits phaseChanged on every call, even when the phase is the same as before.
void PairingView::refresh()
{
    const Phase shown = phase();
    m_heading->setText(shown == Phase::paired ? QStringLiteral("PAIRED")
                                              : QStringLiteral("PAIR WITH IPHONE"));

    m_badge->setVisible(shown == Phase::paired);
    m_pairedText->setVisible(shown == Phase::paired);
    m_doneButton->setVisible(shown == Phase::paired);

    const bool codeShown = shown == Phase::codeShown;
    // m_start may be dereferenced only because codeShown implies that it is set; the same holds
    // for m_error in the failed phase below. If no QR image can be made, only the image is hidden
    // and the code can still be typed.
    const QImage qr = codeShown ? pairingQRImage(pairingLink(m_start->code)) : QImage();
    m_qrImage->setImage(qr);
    m_qrImage->setVisible(codeShown && !qr.isNull());
    m_codeText->setText(codeShown ? formatPairingCode(m_start->code) : QString());
    m_codeText->setVisible(codeShown);
    m_hint->setVisible(codeShown);
    m_waitingRow->setVisible(codeShown);

    m_errorText->setText(shown == Phase::failed ? *m_error : QString());
    m_errorText->setVisible(shown == Phase::failed);
    m_tryAgainButton->setVisible(shown == Phase::failed);

    m_startingSpinner->setVisible(shown == Phase::starting);
    m_cancelButton->setVisible(shown != Phase::paired);
    emit phaseChanged();
}

void PairingView::showEvent(QShowEvent* event)
{
    HUDBackground::showEvent(event);
    // A widget gets a show event each time it is shown again; without the flag, a second showing
    // would throw away the code on screen and ask for another.
    if (!m_shownOnce) {
        m_shownOnce = true;
        pair();
    }
}

void PairingView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    HUDBackground::keyPressEvent(event);
}
