#pragma once

#include "screens/TitledPanel.h"
#include "screens/logic/ProjectRows.h"

class Entity;
class HUDButton;
class MacAppState;
class ProjectRowView;
class QLabel;
class QVBoxLayout;

// The home screen's list of active projects with to-dos, busiest first, at most six: each with its
// colour, name, open and assistant counts and a bar of the share done; "Open life map" under it.
class ProjectsPanel : public TitledPanel {
    Q_OBJECT

public:
    explicit ProjectsPanel(MacAppState& state, QWidget* parent = nullptr);

    // `projects`: the project entities in name order; `todos`: every to-do that has a project. Works
    // the rows out now; the home screen gives the data again when it changes.
    void setData(const QList<Entity*>& projects, const QList<ProjectTodo>& todos,
                 const QHash<qint64, qint64>& doneCounts = {});
    const QList<ProjectRow>& rows() const { return m_rows; }

    HUDButton* lifeMapButton() const { return m_lifeMap; }

private:
    MacAppState& m_state;
    QList<ProjectRow> m_rows;
    QVBoxLayout* m_column;
    QList<ProjectRowView*> m_rowViews;
    QLabel* m_empty;
    HUDButton* m_lifeMap;
};
