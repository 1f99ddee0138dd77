/*
 * Builds a sheet whose part below the header is replaced as a whole when it moves between waiting,
 * failed and answering. The first showing asks the assistant for questions about the entry; the
 * outcome sets either the questions or an error, and showContent() rebuilds from those members.
 * Typing in a field re-evaluates the add button, and adding appends the block to the entry and
 * saves it, with the old text kept for undoing. The state has to be changed before showContent()
 * or updateAddButton() is called, since both draw from it.
 */
#include "screens/DigInView.h"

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
#include "model/Entry.h"
#include "screens/AssistantAvailability.h"
#include "screens/NotPairedNote.h"
#include "screens/ScreenSave.h"
#include "screens/logic/DigInLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kDigInViewPadding = 30;
constexpr int kDigInViewSpacing = 16;
const QString kEmptyReply = QStringLiteral("Claude sent an empty reply.");

// An answer field: plain text on the sheet's own backdrop inside a faint cyan frame, 8 in from it.
class AnswerField : public QPlainTextEdit {
public:
    AnswerField()
    {
        setFont(SheetText::systemFont(14));
        setTabChangesFocus(true);
        setMinimumHeight(70);
        setFixedHeight(86);
        const QColor border = Theme::withOpacity(Theme::cyan(), 0.3);
        const QColor selection = Theme::withOpacity(Theme::cyan(), 0.35);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1;"
                                     " border: 1px solid rgba(%2, %3, %4, %5); padding: 7px;"
                                     " selection-background-color: rgba(%6, %7, %8, %9); }")
                          .arg(Theme::ink().name())
                          .arg(border.red())
                          .arg(border.green())
                          .arg(border.blue())
                          .arg(border.alphaF())
                          .arg(selection.red())
                          .arg(selection.green())
                          .arg(selection.blue())
                          .arg(selection.alphaF()));
        viewport()->setAutoFillBackground(false);
        // The border of 1 and the padding of 7 already make the 8; the document's default margin
        // would come on top.
        document()->setDocumentMargin(0);
    }
};

} // namespace

DigInView::DigInView(Entry& entry, store::Context& context, MacAppState& state, std::function<void()> dismiss,
                     QWidget* parent)
    : HUDBackground(parent), m_entry(entry), m_context(context), m_state(state),
      m_dismiss(std::move(dismiss)), m_availability(new AssistantAvailability(state, this))
{
    setObjectName(QStringLiteral("digInView"));
    setFixedSize(680, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kDigInViewPadding, kDigInViewPadding, kDigInViewPadding, kDigInViewPadding);
    column->setSpacing(kDigInViewSpacing);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new SheetTitle(QStringLiteral("DIG IN"), displayFont(QStringLiteral("Rajdhani-Bold"), 30),
                                 Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);
    titles->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignLeft));
    auto* entryTitle = SheetText::label(ClampedText::capped(entry.title()).toUpper(),
                                        withTracking(monoFont(10.5, 500), 1.4), Theme::ink3());
    entryTitle->setObjectName(QStringLiteral("entryTitle"));
    // An empty title keeps its line.
    entryTitle->setMinimumHeight(entryTitle->fontMetrics().height());
    titles->addWidget(entryTitle);
    header->addLayout(titles, 1);
    auto* close = new HUDButton(QStringLiteral("Close"), false, Theme::cyan());
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    m_contentSlot = new QVBoxLayout;
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentSlot, 1);

    // Built before the first showing: with no questions and no error yet, this is the waiting row,
    // or the pairing note if the assistant is not available.
    showContent();
    connect(m_availability, &AssistantAvailability::changed, this, [this](bool available) {
        // Paired while the sheet was open: the questions it could not ask for come now.
        if (available && m_questions.isEmpty() && !m_error && !m_task.isActive())
            loadQuestions();
        else
            showContent();
    });
}

DigInView::~DigInView() = default;

void DigInView::showEvent(QShowEvent* event)
{
    HUDBackground::showEvent(event);
    // A hidden sheet gets this event again when it is shown again. The flag keeps that from asking
    // a second time and replacing the questions being answered.
    if (!m_shownOnce) {
        m_shownOnce = true;
        loadQuestions();
    }
}

QStringList DigInView::answers() const
{
    // The texts come in field order, which is question order, as questionsWidget() adds one field
    // per question; the list is empty while no questions are shown.
    QStringList list;
    for (const QPlainTextEdit* field : m_answerFields)
        list << field->toPlainText();
    return list;
}

void DigInView::loadQuestions()
{
    // Without the assistant no request starts; the sheet shows the pairing note, and the handler
    // in the constructor asks once the assistant becomes available.
    if (!m_availability->refresh()) {
        showContent();
        return;
    }
    // The error is cleared first because showContent() puts it before the waiting row: on a retry
    // the old message would otherwise stay up during the request.
    m_error.reset();
    showContent();
    m_task = MacAI::digIn(this, m_entry, [this](MacAI::Outcome<QStringList> outcome) {
        // An empty list counts as a failure, since showContent() takes empty questions without an
        // error to mean that the reply is still awaited.
        if (outcome.ok() && outcome.value->isEmpty())
            m_error = kEmptyReply;
        else if (outcome.ok())
            m_questions = *outcome.value;
        else if (outcome.error)
            m_error = outcome.error->description();
        m_saveFailure.reset();
        showContent();
    });
}

void DigInView::addToEntry()
{
    const std::optional<QString> block = DigInLogic::digInBlock(m_questions, answers());
    // Nothing to append, or already appended: a second click must not put the block into the text
    // twice.
    if (!block || m_saved)
        return;
    const QString before = m_entry.text();
    m_entry.setText(before + *block);
    // The undo holds its own copy of the old text. A returned message means the save failed;
    // m_saved then stays false, so the same answers can be added again.
    m_saveFailure = ScreenSave::save(m_context, [this, before] { m_entry.setText(before); });
    m_saved = !m_saveFailure;
    updateAddButton();
}

// Picks one of four contents in a fixed order: the pairing note wins over an error, an error over
// the waiting row, and the questions come last. Questions already loaded therefore give way to the
// note while the assistant is unavailable.
void DigInView::showContent()
{
    // These point into the old content, so they are dropped before it goes; a null m_addButton is
    // also what makes updateAddButton() do nothing in the other states.
    m_answerFields.clear();
    m_addButton = nullptr;
    m_saveFailureLabel = nullptr;
    // The click on "Try again" arrives here from a button inside this content, which must not be
    // destroyed while its own signal is still being handled.
    discardLater(m_content);
    m_content = new QWidget;
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kDigInViewSpacing);

    if (!m_availability->available()) {
        stack->addWidget(new NotPairedNote(QStringLiteral("Dig in"), m_state));
        stack->addStretch(1);
    } else if (m_error) {
        auto* error = SheetText::label(*m_error, SheetText::systemFont(13), Theme::accent());
        error->setObjectName(QStringLiteral("digInError"));
        stack->addWidget(error);
        auto* retry = new HUDButton(QStringLiteral("Try again"), false, Theme::cyan());
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, &DigInView::loadQuestions);
        stack->addWidget(retry, 0, Qt::AlignLeft);
        stack->addStretch(1);
    } else if (m_questions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SheetSpinner(14, Theme::ink3()), 0, Qt::AlignVCenter);
        auto* loading = SheetText::label(QStringLiteral("Reading your entry").toUpper(), monoFont(10, 500),
                                         Theme::ink3());
        loading->setObjectName(QStringLiteral("digInLoading"));
        row->addWidget(loading, 1, Qt::AlignVCenter);
        stack->addLayout(row);
        stack->addStretch(1);
    } else {
        stack->addWidget(questionsWidget(), 1);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        m_addButton = new HUDButton(QStringLiteral("Add to entry"), true, Theme::cyan());
        m_addButton->setObjectName(QStringLiteral("addButton"));
        connect(m_addButton, &QPushButton::clicked, this, &DigInView::addToEntry);
        actions->addLayout(new BleedLayout(m_addButton, m_addButton->buttonStyle().bleed(), Qt::AlignRight));
        stack->addLayout(actions);
        m_saveFailureLabel = SheetText::label({}, SheetText::systemFont(13), Theme::accent(), Qt::AlignRight);
        m_saveFailureLabel->setObjectName(QStringLiteral("saveFailure"));
        stack->addWidget(m_saveFailureLabel);
        // Called last, because it writes to both the button and the failure label. It sets the
        // button's first state and hides the label while there is no failure.
        updateAddButton();
    }
    m_contentSlot->addWidget(m_content);
    // Shown now, not on the layout's next pass, so the sheet never shows a gap.
    if (isVisible())
        m_content->show();
}

QWidget* DigInView::questionsWidget()
{
    auto* scroll = clearScrollArea();
    scroll->setObjectName(QStringLiteral("questionsScroll"));
    auto* holder = new QWidget;
    auto* blocks = new QVBoxLayout(holder);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(18);
    for (int i = 0; i < m_questions.size(); ++i) {
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        auto* label = SheetText::label(DigInLogic::questionLabel(i, m_questions[i]),
                                       SheetText::systemFont(15, QFont::Medium), Theme::ink());
        label->setObjectName(QStringLiteral("questionLabel"));
        block->addWidget(label);
        auto* field = new AnswerField;
        field->setObjectName(QStringLiteral("answerField"));
        connect(field, &QPlainTextEdit::textChanged, this, &DigInView::updateAddButton);
        m_answerFields << field;
        block->addWidget(field);
        blocks->addLayout(block);
    }
    blocks->addStretch(1);
    // The scroll area takes ownership of the holder here, and the fields live under it;
    // m_answerFields only refers to them.
    scroll->setWidget(holder);
    // setWidget() makes the holder paint a background of its own; the sheet's shows through instead.
    holder->setAutoFillBackground(false);
    return scroll;
}

void DigInView::updateAddButton()
{
    // The button and the failure label are made together and cleared together, so this one check
    // covers both.
    if (!m_addButton)
        return;
    m_addButton->setText(m_saved ? QStringLiteral("Added to entry") : QStringLiteral("Add to entry"));
    m_addButton->setEnabled(DigInLogic::canAdd(m_questions, answers(), m_saved));
    m_saveFailureLabel->setText(m_saveFailure.value_or(QString()));
    m_saveFailureLabel->setVisible(m_saveFailure.has_value());
}
