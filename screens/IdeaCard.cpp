/*
 * Lays out one idea as a card and turns clicks on its buttons into signals that carry the idea.
 * setIdea() derives an IdeaCardText from the idea, and showText() copies it into the widgets only
 * when it differs from what is already shown, so a grid can call it on each placement at little
 * cost. The height is worked out once from the fonts and line limits and is the same for each
 * card, whatever its text.
 */
#include "screens/IdeaCard.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Idea.h"
#include "screens/ColorDot.h"
#include "screens/LineClampText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kIdeaCardPadding = 16;
constexpr int kIdeaCardRowSpacing = 10;
// The least height of the content, without padding and glow; it counts when the rows add up to
// less.
constexpr int kMinimumContent = 200;
constexpr int kTitleLines = 2;
constexpr int kTextLines = 4;
// Extra space between lines of the summary: four lines have three such gaps.
constexpr int kTextGap = 3;
constexpr qreal kIdeaCardDot = 6;

QFont ideaCardCaptionFont()
{
    return withTracking(monoFont(9, 500), 1.4);
}

QFont ideaCardMetaFont()
{
    return monoFont(9.5, 500);
}

QFont ideaCardTitleFont()
{
    return SheetText::systemFont(18, QFont::Medium);
}

QFont textFont()
{
    return SheetText::systemFont(13);
}

// The distance from one baseline to the next, for text of several lines. Rounded up, 21.3 becoming
// 22, so that the sum in widgetHeight() does not cut off the last line.
int lineSpacing(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

// The height of a single line, without the leading that lineSpacing() includes; for the rows that
// hold just one.
int lineHeight(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).height()));
}

// A one-line label that takes its text literally: with the plain format, a project name containing
// markup is shown as typed.
QLabel* caption(const QFont& font, const QColor& color)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void setColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Amber leaves the switch and is returned at the end, so the function has a result on every path.
QColor ideaCardToneColor(IdeaCardText::Tone tone)
{
    switch (tone) {
    case IdeaCardText::Tone::cyan:
        return Theme::cyan();
    case IdeaCardText::Tone::faint:
        return Theme::ink3();
    case IdeaCardText::Tone::amber:
        break;
    }
    return Theme::amber();
}

} // namespace

// Builds all rows once, with empty texts where they depend on the idea; showText() later fills,
// shows or hides them without rebuilding anything.
IdeaCard::IdeaCard(QWidget* parent) : HUDPanel(Theme::cyan(), kIdeaCardPadding, parent)
{
    setObjectName(QStringLiteral("ideaCard"));
    setFixedHeight(widgetHeight());
    auto* column = new QVBoxLayout;
    column->setSpacing(kIdeaCardRowSpacing);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    m_status = caption(ideaCardCaptionFont(), Theme::amber());
    m_status->setObjectName(QStringLiteral("ideaStatus"));
    statusRow->addWidget(m_status);
    m_revisit = caption(monoFont(9, 500), Theme::accent());
    m_revisit->setText(QStringLiteral("· revisit"));
    m_revisit->hide();
    statusRow->addWidget(m_revisit);
    statusRow->addStretch(1);
    m_date = caption(monoFont(9, 500), Theme::ink3());
    m_date->setObjectName(QStringLiteral("ideaDate"));
    statusRow->addWidget(m_date);
    column->addLayout(statusRow);

    m_title = new LineClampText(ideaCardTitleFont(), Theme::ink(), kTitleLines);
    m_title->setObjectName(QStringLiteral("ideaTitle"));
    column->addWidget(m_title);
    m_text = new LineClampText(textFont(), Theme::ink2(), kTextLines);
    m_text->setObjectName(QStringLiteral("ideaText"));
    m_text->setLineGap(kTextGap);
    column->addWidget(m_text);

    m_meta = new QWidget;
    auto* metaRow = new QHBoxLayout(m_meta);
    metaRow->setContentsMargins(0, 0, 0, 0);
    metaRow->setSpacing(8);
    m_dot = new ColorDot(int(kIdeaCardDot), {});
    metaRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_project = caption(ideaCardMetaFont(), Theme::ink3());
    m_project->setObjectName(QStringLiteral("ideaProject"));
    metaRow->addWidget(m_project);
    m_mentions = caption(ideaCardMetaFont(), Theme::ink3());
    m_mentions->setObjectName(QStringLiteral("ideaMentions"));
    metaRow->addWidget(m_mentions);
    metaRow->addStretch(1);
    column->addWidget(m_meta);
    // Takes up the height that a short title, a short summary or a hidden project row leaves free.
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_todo = new HUDButton(QStringLiteral("+ To-do"), false, Theme::cyan());
    m_todo->setObjectName(QStringLiteral("todoButton"));
    m_buildOut = new HUDButton(QStringLiteral("Build out"), false, Theme::cyan());
    m_buildOut->setObjectName(QStringLiteral("buildOutButton"));
    m_snooze = new HUDButton(QStringLiteral("Snooze"), false, Theme::cyan());
    m_snooze->setObjectName(QStringLiteral("snoozeButton"));
    for (HUDButton* button : {m_todo, m_buildOut, m_snooze})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setContentLayout(column);
    // The content fills the card, so that its stretch pins the buttons to the bottom.
    auto* panelLayout = static_cast<QVBoxLayout*>(layout());
    // Index 0 is the content just set. The cast relies on the panel's own layout being a
    // QVBoxLayout, and both lines need setContentLayout() to have run.
    panelLayout->setStretch(0, 1);
    panelLayout->setStretch(1, 0);

    // Each button sends the idea held at the moment of the click, and stays silent while the card
    // has none.
    connect(m_todo, &QPushButton::clicked, this, [this] {
        if (m_idea)
            emit addTodo(m_idea.get());
    });
    connect(m_buildOut, &QPushButton::clicked, this, [this] {
        if (m_idea)
            emit buildOut(m_idea.get());
    });
    connect(m_snooze, &QPushButton::clicked, this, [this] {
        if (m_idea)
            emit snooze(m_idea.get());
    });
}

// The sum of the five rows at their fullest, with the four spacings between them. With a line of
// 16, the summary takes 4 * (16 + 3) - 3 = 73, as no gap follows the last line. The larger of that
// sum and 200 then gets the padding and the glow margin at top and bottom. The result is kept for
// the rest of the run, so the application's fonts must be ready before the first call.
int IdeaCard::widgetHeight()
{
    static const int height = [] {
        const int buttons = HUDButton(QStringLiteral("Snooze")).sizeHint().height();
        const int content = lineHeight(ideaCardCaptionFont()) +
                            kTitleLines * lineSpacing(ideaCardTitleFont()) +
                            kTextLines * (lineSpacing(textFont()) + kTextGap) - kTextGap +
                            lineHeight(ideaCardMetaFont()) + buttons + 4 * kIdeaCardRowSpacing;
        return std::max(kMinimumContent, content) + 2 * kIdeaCardPadding + 2 * HUDPanel::bleed();
    }();
    return height;
}

// Works out the text even for the idea already held, because its fields or its open to-do may have
// changed. With null the card lets go of its idea but keeps the last texts on screen; the buttons
// then send nothing.
void IdeaCard::setIdea(Idea* idea, bool hasOpenTodo)
{
    if (idea != m_idea.get())
        m_idea = idea;
    if (idea)
        showText(IdeaCardText::of(*idea, hasOpenTodo));
}

void IdeaCard::showText(const IdeaCardText& text)
{
    // The first call always goes through: a text equal to the default m_shown would otherwise be
    // skipped and leave the widgets as the constructor made them.
    if (!m_first && text == m_shown)
        return;
    m_first = false;
    m_shown = text;
    m_status->setText(text.status);
    setColor(m_status, ideaCardToneColor(text.tone));
    m_revisit->setVisible(text.revisit);
    m_date->setText(text.date);
    m_title->setText(text.title);
    m_text->setText(text.text);
    // Dot and name appear together. The values are set even when hidden, so nothing of an earlier
    // idea remains in them.
    m_dot->setVisible(text.project.has_value());
    m_dot->setColor(projectColorValue(text.projectColor));
    m_project->setVisible(text.project.has_value());
    m_project->setText(ClampedText::capped(text.project.value_or(QString())));
    m_mentions->setVisible(text.mentions.has_value());
    m_mentions->setText(text.mentions.value_or(QString()));
    // Hides the whole row when it has neither part, so its height and spacing go too; the stretch
    // below absorbs them and the buttons stay in place.
    m_meta->setVisible(text.project || text.mentions);
    m_todo->setText(text.todoButton);
    m_todo->setEnabled(text.todoEnabled);
    m_snooze->setEnabled(text.snoozeEnabled);
}
