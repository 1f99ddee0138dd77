#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

class Entity;
class HUDPanel;
class TodoItem;

// Beside the life map: the prompt to pick a node, or what the picked entity is (person or project,
// its mentions, its name), a project's open to-dos, and its latest entries as rows that open them.
// The prompt sits centred beside the map; a description fills the column from the top.
class LifeMapSidePanel : public QWidget {
    Q_OBJECT

public:
    explicit LifeMapSidePanel(QWidget* parent = nullptr);

    // nullptr shows the prompt. `todos` come by sortOrder.
    void showEntity(const Entity* entity, const QList<TodoItem*>& todos);

    HUDPanel* panel() const { return m_panel; }
    // The panel's frame; the widget is wider by the panel's bleed on each side.
    static constexpr int kWidth = 340;

signals:
    // An entry row was clicked.
    void entryOpened(const QUuid& id);

private:
    QWidget* describe(const Entity& entity, const QList<TodoItem*>& todos);

    HUDPanel* m_panel;
    class QVBoxLayout* m_column;
};
