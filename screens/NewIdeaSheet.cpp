/*
 * Builds the form for a new idea and stores what was typed. NewIdea::title decides whether the
 * title will do, both for enabling Save and again in save itself. A successful save ends in the
 * dismiss callback, while a failed one shows its message above the buttons and leaves both fields
 * as they are. Cancel calls the same callback without touching the store.
 */
#include "screens/NewIdeaSheet.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Idea.h"
#include "platform/store/Context.h"
#include "screens/ScreenSave.h"
#include "screens/logic/NewIdea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kNewIdeaSheetPadding = 28;

// A plain field on the sheet's own backdrop inside a faint cyan frame, `inset` in from it.
QString fieldStyle(const char* type, int inset)
{
    // Each arg() fills the lowest-numbered marker still left, so the calls have to follow the
    // order of the numbers in the template.
    const QColor border = Theme::withOpacity(Theme::cyan(), 0.3);
    const QColor selection = Theme::withOpacity(Theme::cyan(), 0.35);
    return QStringLiteral("%1 { background: transparent; color: %2; border: 1px solid rgba(%3, %4, %5, %6);"
                          " padding: %7px; selection-background-color: rgba(%8, %9, %10, %11); }")
        .arg(QLatin1String(type), Theme::ink().name())
        .arg(border.red())
        .arg(border.green())
        .arg(border.blue())
        .arg(border.alphaF())
        .arg(inset - 1)
        .arg(selection.red())
        .arg(selection.green())
        .arg(selection.blue())
        .arg(selection.alphaF());
}

void fadePlaceholder(QWidget* field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::ink3());
    field->setPalette(palette);
}

} // namespace

NewIdeaSheet::NewIdeaSheet(store::Context& context, std::function<void()> dismiss, QWidget* parent)
    : HUDBackground(parent), m_context(context), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("newIdeaSheet"));
    setFixedSize(560, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kNewIdeaSheetPadding, kNewIdeaSheetPadding, kNewIdeaSheetPadding,
                               kNewIdeaSheetPadding);
    column->setSpacing(14);

    auto* heading = SheetText::label(QStringLiteral("NEW IDEA"),
                                     displayFont(QStringLiteral("Rajdhani-Bold"), 28), Theme::ink());
    column->addWidget(heading);

    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setFont(SheetText::systemFont(16));
    m_title->setStyleSheet(fieldStyle("QLineEdit", 10));
    fadePlaceholder(m_title);
    column->addWidget(m_title);

    m_body = new QPlainTextEdit;
    m_body->setObjectName(QStringLiteral("bodyField"));
    m_body->setFont(SheetText::systemFont(14));
    // Tab moves on to the next control instead of typing a tab into the body.
    m_body->setTabChangesFocus(true);
    m_body->setStyleSheet(fieldStyle("QPlainTextEdit", 8));
    // Together with the style's transparent background this lets the sheet's backdrop show
    // through.
    m_body->viewport()->setAutoFillBackground(false);
    // A text document brings a margin of its own, 4 by default, which would put the text 12 in
    // from the frame's edge instead of 8.
    m_body->document()->setDocumentMargin(0);
    column->addWidget(m_body, 1);

    m_failure = SheetText::label({}, SheetText::systemFont(13), Theme::accent(), Qt::AlignRight);
    m_failure->setObjectName(QStringLiteral("saveFailure"));
    // A hidden label takes no room in the column. When it appears, the body, the only stretching
    // item, gives up the height, as the sheet's size is fixed.
    m_failure->hide();
    column->addWidget(m_failure);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new HUDButton(QStringLiteral("Cancel"), false, Theme::cyan());
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_cancel);
    m_save = new HUDButton(QStringLiteral("Save"), true, Theme::cyan());
    m_save->setObjectName(QStringLiteral("saveButton"));
    buttons->addLayout(new BleedLayout(m_save, m_save->buttonStyle().bleed(), Qt::AlignRight));
    column->addLayout(buttons);

    // Return in the title does nothing: a title is not a reason to save before the body is written.
    connect(m_title, &QLineEdit::textChanged, this, &NewIdeaSheet::updateSaveButton);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a sheet made without a callback has to skip
        // it.
        if (m_dismiss)
            m_dismiss();
    });
    connect(m_save, &QPushButton::clicked, this, &NewIdeaSheet::save);
    // Sets the button's first state, because textChanged fires only once the text changes.
    updateSaveButton();
    // Focus given to the sheet lands in the title field.
    setFocusProxy(m_title);
}

// Public, so it can run without the button and checks the title for itself.
void NewIdeaSheet::save()
{
    const std::optional<QString> title = NewIdea::title(m_title->text());
    if (!title)
        return;
    auto* idea = new Idea(QUuid::createUuid(), *title, m_body->toPlainText(), IdeaCapture::Typed,
                          QDateTime::currentDateTime());
    m_context.insert(idea);
    // The callback takes the inserted idea out of the context again, so that a refused one does
    // not stay there beside the next attempt. It captures by reference and is valid only during
    // this call.
    const std::optional<QString> failure = ScreenSave::save(m_context, [&] { m_context.remove(idea); });
    // Runs on success too, which clears the message of an earlier failed attempt.
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
    // Dismissing stays the last step: the callback may close the sheet, and no member is used
    // after it.
    if (!failure && m_dismiss)
        m_dismiss();
}

void NewIdeaSheet::updateSaveButton()
{
    m_save->setEnabled(NewIdea::title(m_title->text()).has_value());
}
