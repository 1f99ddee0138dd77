/*
 * Shows either a prompt or a description of one entity inside a single panel that lives as long as
 * the widget. Each call to showEntity builds a new content widget, hands it to the panel and then
 * shifts the stretch factors between the panel and the space around it. The description is a
 * snapshot: nothing here watches the entity or its to-dos, so the owner has to call showEntity
 * again when they change. Clicks on entry rows leave as entryOpened with the entry's id.
 */
#include "screens/LifeMapSidePanel.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "screens/BriefField.h"
#include "screens/LifeMapEntryRow.h"
#include "screens/logic/LifeMap.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kLifeMapSidePanelPadding = 16;
constexpr int kLifeMapSidePanelSpacing = 14;
constexpr int kLifeMapSidePanelRowSpacing = 8;

} // namespace

LifeMapSidePanel::LifeMapSidePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lifeMapSide"));
    // The panel's glow reaches past its frame: the widget keeps that margin, its parent lets it spill.
    setFixedWidth(kWidth + 2 * HUDPanel::bleed());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_panel = new HUDPanel(Theme::cyan(), kLifeMapSidePanelPadding);
    // The column holds stretch, panel, stretch at indexes 0, 1 and 2. showEntity sets their
    // factors by these numbers, so an item added in between would shift them.
    m_column->addStretch(1);
    m_column->addWidget(m_panel);
    m_column->addStretch(1);
    // Comes last because showEntity uses both m_column and m_panel.
    showEntity(nullptr, {});
}

void LifeMapSidePanel::showEntity(const Entity* entity, const QList<TodoItem*>& todos)
{
    // The cast is unchecked: it relies on HUDPanel laying itself out with a QVBoxLayout.
    auto* panelLayout = static_cast<QVBoxLayout*>(m_panel->layout());
    if (!entity) {
        auto* prompt = SheetText::label(
            QStringLiteral(
                "Pick a project or a person to see what's open and when you last talked about it."),
            SheetText::systemFont(13), Theme::ink3());
        prompt->setObjectName(QStringLiteral("pickPrompt"));
        m_panel->setContent(prompt);
        m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Only as tall as the prompt, centred beside the map.
        m_column->setStretch(0, 1);
        m_column->setStretch(2, 1);
        panelLayout->setStretch(0, 0);
        panelLayout->setStretch(1, 1);
        return;
    }
    m_panel->setContent(describe(*entity, todos));
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // As tall as the body row, the description at the top.
    m_column->setStretch(0, 0);
    m_column->setStretch(2, 0);
    m_column->setStretch(1, 1);
    panelLayout->setStretch(0, 0);
    panelLayout->setStretch(1, 1);
}

// Builds the description from top to bottom and returns it without a parent; the caller passes it
// straight to the panel. The widgets added to the layouts become children of the holder, so they
// go when it goes.
QWidget* LifeMapSidePanel::describe(const Entity& entity, const QList<TodoItem*>& todos)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLifeMapSidePanelSpacing);

    const QList<Entry*> mentioned = LifeMap::mentionedEntries(entity);
    auto* label = new HUDLabel(LifeMap::kindTitle(entity),
                               LifeMap::mentionsMeta(LifeMap::mentionCount(entity)), Theme::ink());
    label->setObjectName(QStringLiteral("entityLabel"));
    column->addWidget(label);
    auto* name = SheetText::label(ClampedText::capped(entity.name()),
                                  SheetText::systemFont(26, QFont::Medium), Theme::ink());
    name->setObjectName(QStringLiteral("entityName"));
    column->addWidget(name);
    // Without a text there is no field at all, so no empty heading is left behind.
    if (const std::optional<QString> open = LifeMap::openTodosText(entity, todos)) {
        auto* field = new BriefField(QStringLiteral("Open to-dos"), *open);
        field->setObjectName(QStringLiteral("openTodos"));
        column->addWidget(field);
    }

    auto* recent = new QVBoxLayout;
    recent->setSpacing(kLifeMapSidePanelRowSpacing);
    recent->addWidget(SheetText::label(QStringLiteral("Recent entries").toUpper(),
                                       withTracking(monoFont(9, 500), 1.4), Theme::cyan()));
    // Stops at whichever comes first, the end of the list or kMaxRecentEntries: two mentions give
    // two rows, and none skips the loop and leaves the line below. The entries keep the order
    // mentionedEntries gave them.
    for (qsizetype i = 0; i < mentioned.size() && i < LifeMap::kMaxRecentEntries; ++i) {
        auto* row = new LifeMapEntryRow(*mentioned[i]);
        const QUuid id = row->entryID();
        // The id is captured by value, so the click needs neither the Entry nor the loop's
        // variables.
        connect(row, &QAbstractButton::clicked, this, [this, id] { emit entryOpened(id); });
        recent->addWidget(row);
    }
    if (mentioned.isEmpty()) {
        auto* none =
            SheetText::label(QStringLiteral("Not mentioned yet."), SheetText::systemFont(13), Theme::ink3());
        none->setObjectName(QStringLiteral("notMentioned"));
        recent->addWidget(none);
    }
    column->addLayout(recent);
    column->addStretch(1);
    return holder;
}
