/*
 * Takes one idea to the assistant and lets the person write the answer back into it. The
 * constructor builds a fixed header and an empty slot, and showContent() fills that slot anew when
 * availability, a plan or an error arrives. loadPlan() starts the single request, whose answer
 * lands in m_plan or m_error; applyPlan() then writes m_plan into the idea and saves. What the
 * sheet knows is kept in its fields and not in the widgets, so the content can be thrown away and
 * rebuilt at any point.
 */
#include "screens/IdeaBuildOutSheet.h"

#include "features/MacAI.h"
#include "kit/BleedLayout.h"
#include "kit/ClampedText.h"
#include "kit/ClearScroll.h"
#include "kit/DiscardLater.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/SheetSpinner.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "model/Idea.h"
#include "screens/AssistantAvailability.h"
#include "screens/BriefField.h"
#include "screens/NotPairedNote.h"
#include "screens/ScreenSave.h"
#include "screens/logic/IdeaBuildOut.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kIdeaBuildOutSheetPadding = 28;
constexpr int kIdeaBuildOutSheetSpacing = 14;

// Lets the text be marked and copied by mouse or keyboard, with the cursor that tells people so.
void selectable(QLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
}

} // namespace

IdeaBuildOutSheet::IdeaBuildOutSheet(Idea& idea, store::Context& context, MacAppState& state,
                                     std::function<void()> dismiss, QWidget* parent)
    : HUDBackground(parent), m_idea(&idea), m_context(context), m_state(state), m_dismiss(std::move(dismiss)),
      m_availability(new AssistantAvailability(state, this))
{
    setObjectName(QStringLiteral("ideaBuildOutSheet"));
    setFixedSize(680, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kIdeaBuildOutSheetPadding, kIdeaBuildOutSheetPadding,
                               kIdeaBuildOutSheetPadding, kIdeaBuildOutSheetPadding);
    column->setSpacing(kIdeaBuildOutSheetSpacing);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title =
        new SheetTitle(QStringLiteral("BUILD OUT"), displayFont(QStringLiteral("Rajdhani-Bold"), 28),
                       Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);
    titles->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignLeft));
    auto* ideaTitle = SheetText::label(ClampedText::capped(idea.title()).toUpper(),
                                       withTracking(monoFont(10.5, 500), 1.4), Theme::ink3());
    ideaTitle->setObjectName(QStringLiteral("ideaTitle"));
    // Keeps one line of height under the heading even when the idea has no title, so the header
    // does not shrink.
    ideaTitle->setMinimumHeight(ideaTitle->fontMetrics().height());
    titles->addWidget(ideaTitle);
    header->addLayout(titles, 1);
    m_close = new HUDButton(QStringLiteral("Close"), false, Theme::cyan());
    m_close->setObjectName(QStringLiteral("closeButton"));
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The one part of the sheet that changes. It takes all height the header leaves, and
    // showContent() swaps the single widget in it.
    m_contentSlot = new QVBoxLayout;
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentSlot, 1);

    // Fills the slot before the sheet is first seen; the request itself waits for showEvent().
    showContent();
    connect(m_availability, &AssistantAvailability::changed, this, [this](bool available) {
        // Paired while the sheet was open: without this the sheet would wait for a plan never asked for.
        if (available && !m_requested)
            loadPlan();
        else
            showContent();
    });
}

IdeaBuildOutSheet::~IdeaBuildOutSheet() = default;

// A sheet that is hidden and shown again does not run the load a second time. The flag is separate
// from m_requested, which stays false when the first showing finds the assistant unusable, so a
// later change of availability can still start the request.
void IdeaBuildOutSheet::showEvent(QShowEvent* event)
{
    HUDBackground::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        loadPlan();
    }
}

// Checks availability afresh and asks only if no request was made before. In the other cases it
// just redraws, so calling it again is harmless. m_requested is not reset after a failure, which
// means one sheet asks at most once.
void IdeaBuildOutSheet::loadPlan()
{
    if (m_requested || !m_availability->refresh()) {
        showContent();
        return;
    }
    // Set before anything else happens, so that a change of availability during the request
    // redraws the sheet and does not ask twice. The redraw that follows puts up the waiting row.
    m_requested = true;
    showContent();
    // The answer comes back through this callback, which stores either the plan or the error's
    // sentence and redraws. The task is held in a member because the callback uses the sheet.
    m_task = MacAI::ideaPlan(this, *m_idea, [this](MacAI::Outcome<MacAI::IdeaPlan> outcome) {
        if (outcome.ok())
            m_plan = *outcome.value;
        else if (outcome.error)
            m_error = outcome.error->description();
        showContent();
    });
}

// Does nothing without a plan or once the plan is saved, so a second call cannot add the same plan
// twice. After a failed save m_saved stays false, and the button can be pressed again for another
// try.
void IdeaBuildOutSheet::applyPlan()
{
    if (!m_plan || m_saved)
        return;
    Idea& idea = *m_idea;
    // The values as they were, taken before the write. They serve twice: as the base the plan is
    // merged into, and as what the idea is put back to when saving fails.
    const IdeaBuildOut::IdeaValues before = IdeaBuildOut::IdeaValues::of(idea);
    IdeaBuildOut::applyPlan(before, *m_plan, QDateTime::currentDateTime()).writeTo(idea);
    // The second argument is the undo step for a failed save. An empty result means success, hence
    // the negation below; a new attempt also overwrites the sentence of the last failure.
    m_saveFailure = ScreenSave::save(m_context, [&] { before.writeTo(idea); });
    m_saved = !m_saveFailure;
    updateAddButton();
}

// Replaces the whole content by what the state calls for. The order of the branches is the
// priority: an unusable assistant hides even a finished plan, but m_plan is kept, so the plan is
// back as soon as the assistant is usable again.
void IdeaBuildOutSheet::showContent()
{
    // Both widgets belong to the content about to go. Clearing the pointers first keeps
    // updateAddButton() from touching them when the new content has no button.
    m_addButton = nullptr;
    m_saveFailureLabel = nullptr;
    discardLater(m_content);
    m_content = new QWidget;
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kIdeaBuildOutSheetSpacing);

    if (!m_availability->available()) {
        stack->addWidget(new NotPairedNote(QStringLiteral("Build out"), m_state));
        stack->addStretch(1);
    } else if (m_error) {
        auto* error = SheetText::label(*m_error, SheetText::systemFont(13), Theme::accent());
        error->setObjectName(QStringLiteral("buildOutError"));
        stack->addWidget(error);
        stack->addStretch(1);
    } else if (m_plan) {
        stack->addWidget(planWidget(), 1);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        m_addButton = new HUDButton(QStringLiteral("Add to idea"), true, Theme::cyan());
        m_addButton->setObjectName(QStringLiteral("addButton"));
        connect(m_addButton, &QPushButton::clicked, this, &IdeaBuildOutSheet::applyPlan);
        actions->addLayout(new BleedLayout(m_addButton, m_addButton->buttonStyle().bleed(), Qt::AlignRight));
        stack->addLayout(actions);
        m_saveFailureLabel = SheetText::label({}, SheetText::systemFont(13), Theme::accent(), Qt::AlignRight);
        m_saveFailureLabel->setObjectName(QStringLiteral("saveFailure"));
        stack->addWidget(m_saveFailureLabel);
        // The button and label are new, so a plan saved earlier must be marked "Added" again, and
        // an earlier failure must show its sentence again.
        updateAddButton();
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SheetSpinner(14, Theme::ink3()), 0, Qt::AlignVCenter);
        auto* waiting = SheetText::label(QStringLiteral("Thinking it through").toUpper(), monoFont(10, 500),
                                         Theme::ink3());
        waiting->setObjectName(QStringLiteral("buildOutWaiting"));
        row->addWidget(waiting, 1, Qt::AlignVCenter);
        stack->addLayout(row);
        stack->addStretch(1);
    }
    // Only after the branch has filled the content, so the slot receives it complete.
    m_contentSlot->addWidget(m_content);
    // Shown now, not on the layout's next pass, so the sheet never shows a gap.
    if (isVisible())
        m_content->show();
}

// Builds the scrolling plan text. It reads m_plan without a check, so call it only when there is a
// plan.
QWidget* IdeaBuildOutSheet::planWidget()
{
    auto* scroll = clearScrollArea();
    scroll->setObjectName(QStringLiteral("planScroll"));
    auto* holder = new QWidget;
    auto* blocks = new QVBoxLayout(holder);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(kIdeaBuildOutSheetSpacing);
    auto* pitch = SheetText::label(m_plan->pitch, SheetText::systemFont(17, QFont::Medium), Theme::ink());
    pitch->setObjectName(QStringLiteral("planPitch"));
    selectable(pitch);
    blocks->addWidget(pitch);
    // One titled block; the object name goes on the block, while the selectable part is the text
    // label inside it.
    const auto field = [&](const QString& title, const QString& text, const QString& name) {
        auto* block = new BriefField(title, text);
        block->setObjectName(name);
        selectable(block->textLabel());
        blocks->addWidget(block);
    };
    field(QStringLiteral("Why it could work"), m_plan->why, QStringLiteral("planWhy"));
    field(QStringLiteral("Next steps"), IdeaBuildOut::numberedSteps(m_plan->steps),
          QStringLiteral("planSteps"));
    field(QStringLiteral("Open questions"), IdeaBuildOut::bulletedQuestions(m_plan->questions),
          QStringLiteral("planQuestions"));
    // Takes the spare height, so a short plan stays at the top and its blocks are not spread out.
    blocks->addStretch(1);
    scroll->setWidget(holder);
    // setWidget() makes the holder paint a background of its own; the sheet's shows through instead.
    holder->setAutoFillBackground(false);
    return scroll;
}

// Brings the button and the failure line in step with m_saved and m_saveFailure. Without a button
// there is no failure line either, as showContent() makes and clears the two together, so one
// check covers both.
void IdeaBuildOutSheet::updateAddButton()
{
    if (!m_addButton)
        return;
    m_addButton->setText(m_saved ? QStringLiteral("Added") : QStringLiteral("Add to idea"));
    m_addButton->setEnabled(!m_saved);
    m_saveFailureLabel->setText(m_saveFailure.value_or(QString()));
    // Hidden when there is no failure, so that the empty line takes no room under the button.
    m_saveFailureLabel->setVisible(m_saveFailure.has_value());
}
