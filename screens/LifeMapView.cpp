/*
 * Lays out the life-map sheet and keeps its header, map and side panel in step with the store. Two
 * live queries and the picked id are the whole input, and refresh pushes them into all three parts
 * at once. It runs at the end of construction, on a change in either query and on a new pick. Map
 * and side panel do not know each other: a click on the map comes back here through pick, and an
 * entry row's click goes on to the app state.
 */
#include "screens/LifeMapView.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/HUDPanel.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "model/TodoItem.h"
#include "screens/LifeMapCanvas.h"
#include "screens/LifeMapSidePanel.h"
#include "screens/logic/LifeMap.h"
#include "screens/logic/NameOrder.h"
#include "state/MacAppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Of the 1100 by 740 sheet this leaves 1040 by 680 for the header and the body.
constexpr int kLifeMapViewPadding = 30;
constexpr int kLifeMapViewSpacing = 10;
constexpr int kBodySpacing = 24;

} // namespace

LifeMapView::LifeMapView(store::Context& context, MacAppState& state, QWidget* parent)
    : HUDBackground(parent), m_state(state),
      m_entities(context, store::FetchDescriptor().sortedBy(QStringLiteral("name"))),
      m_todos(context, store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")))
{
    setObjectName(QStringLiteral("lifeMapView"));
    setFixedSize(kSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kLifeMapViewPadding, kLifeMapViewPadding, kLifeMapViewPadding,
                               kLifeMapViewPadding);
    column->setSpacing(kLifeMapViewSpacing);

    auto* header = new QHBoxLayout;
    auto* title = new SheetTitle(QStringLiteral("LIFE MAP"), displayFont(QStringLiteral("Rajdhani-Bold"), 34),
                                 Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);
    header->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignVCenter));
    m_meta = SheetText::label({}, monoFont(11, 500), Theme::ink3());
    m_meta->setObjectName(QStringLiteral("lifeMapMeta"));
    m_meta->setWordWrap(false);
    header->addWidget(m_meta, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* close = new HUDButton(QStringLiteral("Close"), false, Theme::cyan());
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, [this] { m_state.setShowLifeMap(false); });
    header->addLayout(new BleedLayout(close, close->buttonStyle().bleed(), Qt::AlignVCenter));
    column->addLayout(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(kBodySpacing);
    m_map = new LifeMapCanvas;
    body->addWidget(m_map, 1);
    m_side = new LifeMapSidePanel;
    body->addLayout(new BleedLayout(m_side, HUDPanel::bleed()));
    column->addLayout(body, 1);

    connect(m_map, &LifeMapCanvas::picked, this, &LifeMapView::pick);
    connect(m_side, &LifeMapSidePanel::entryOpened, this, [this](const QUuid& id) {
        m_state.openEntry(id);
        m_state.setShowLifeMap(false);
    });
    connect(&m_entities, &store::LiveQuery::changed, this, &LifeMapView::refresh);
    connect(&m_todos, &store::LiveQuery::changed, this, &LifeMapView::refresh);
    // Fills the sheet the first time, since the queries' signals report only changes. It writes to
    // m_meta, m_map and m_side, so all three must exist by now.
    refresh();
}

QString LifeMapView::headerMeta() const
{
    return m_meta->text();
}

void LifeMapView::pick(const QUuid& id)
{
    // A second click on the picked node rebuilds nothing. Before the first pick the optional is
    // empty and equals no id, so that pick goes through.
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    refresh();
}

// Reads the entities once, so the counts, the nodes and the description all come from the same
// list. The picked id is looked up in it anew each time instead of keeping an Entity pointer
// between refreshes.
void LifeMapView::refresh()
{
    const QList<Entity*> entities = m_entities.results();
    const QList<Entity*> byName = NameOrder::sorted(entities);
    const QList<Entity*> projects = LifeMap::projects(byName);
    const QList<Entity*> people = LifeMap::people(byName);
    m_meta->setText(LifeMap::headerMeta(projects.size(), people.size()));
    m_map->setNodes(projects, people);
    m_map->setSelected(m_selectedID);
    m_side->showEntity(LifeMap::selectedEntity(entities, m_selectedID), m_todos.results());
}
