#pragma once

#include "kit/HUDBackground.h"
#include "platform/store/LiveQuery.h"

#include <QUuid>
#include <optional>

class Entity;
class HUDLabel;
class HUDButton;
class LifeMapCanvas;
class LifeMapSidePanel;
class MacAppState;
class TodoItem;

// The life-map sheet: the person's projects and people around the core, and beside them what the
// picked one is about. It reads the store only; it closes by clearing the state's showLifeMap, and an
// entry row opens its entry in the Journal space on the way out.
class LifeMapView : public HUDBackground {
    Q_OBJECT

public:
    LifeMapView(store::Context& context, MacAppState& state, QWidget* parent = nullptr);

    LifeMapCanvas* map() const { return m_map; }
    LifeMapSidePanel* sidePanel() const { return m_side; }
    QString headerMeta() const;
    std::optional<QUuid> selectedID() const { return m_selectedID; }

    static constexpr QSize kSize{1100, 740};

private:
    void refresh();
    void pick(const QUuid& id);

    MacAppState& m_state;
    store::Query<Entity> m_entities;
    store::Query<TodoItem> m_todos;
    std::optional<QUuid> m_selectedID;
    class QLabel* m_meta;
    LifeMapCanvas* m_map;
    LifeMapSidePanel* m_side;
};
