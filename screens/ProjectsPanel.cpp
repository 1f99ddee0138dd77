/*
 * Keeps a single column in a fixed order: the project rows, the empty text, then the life map
 * button. setData() replaces the rows at the head of the column and leaves the rest in place. For
 * that, m_rowViews must hold exactly one view for each leading row item.
 */
#include "screens/ProjectsPanel.h"

#include "kit/BleedLayout.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "screens/ProjectRowView.h"
#include "state/MacAppState.h"

#include <QLabel>
#include <QVBoxLayout>

ProjectsPanel::ProjectsPanel(MacAppState& state, QWidget* parent)
    : TitledPanel(QStringLiteral("Projects"), parent), m_state(state)
{
    // The rows go straight into the body's column: the body's padding leaves room for their glow.
    auto* body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setSpacing(16);
    QVBoxLayout* column = m_column;

    m_empty = SheetText::label(QStringLiteral("Projects you talk about show up here."),
                               SheetText::systemFont(13), Theme::ink3());
    m_empty->setObjectName(QStringLiteral("emptyText"));
    column->addWidget(m_empty);

    m_lifeMap = new HUDButton(QStringLiteral("Open life map"), false, Theme::cyan(), body);
    m_lifeMap->setSymbol(QStringLiteral("viewfinder"));
    connect(m_lifeMap, &HUDButton::clicked, this, [this] { m_state.setShowLifeMap(true); });
    column->addSpacing(2);
    column->addLayout(new BleedLayout(m_lifeMap, m_lifeMap->buttonStyle().bleed(), Qt::AlignLeft));
    setBody(body);
    // Comes last because setData() uses m_column and m_empty.
    setData({}, {});
}

void ProjectsPanel::setData(const QList<Entity*>& projects, const QList<ProjectTodo>& todos,
                            const QHash<qint64, qint64>& doneCounts)
{
    m_rows = projectRows(
        projects, todos, [](const ProjectTodo& todo) { return TaskOwner::of(todo.id, todo.title); },
        doneCounts);
    setMeta(projectsMeta(m_rows.size()));

    // The rows are the column's first items, so taking item 0 once per view removes them and
    // nothing else. The view is deleted separately, after its layout item.
    for (ProjectRowView* view : std::as_const(m_rowViews)) {
        QLayoutItem* bleed = m_column->takeAt(0);
        delete bleed;
        delete view;
    }
    m_rowViews.clear();
    for (const ProjectRow& row : m_rows) {
        auto* view = new ProjectRowView(row, m_column->parentWidget());
        // The index is the number of rows already placed: the third row goes to 2, below its
        // predecessors and above the empty text.
        m_column->insertLayout(int(m_rowViews.size()), new BleedLayout(view, ProjectRowView::glowPadding()));
        m_rowViews.append(view);
    }
    m_empty->setVisible(m_rows.isEmpty());
}
