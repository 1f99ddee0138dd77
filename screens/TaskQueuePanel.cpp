#include "screens/TaskQueuePanel.h"

#include "kit/ClearScroll.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "model/TodoItem.h"
#include "screens/LazyRowList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

TaskQueuePanel::TaskQueuePanel(QWidget* parent) : TitledPanel(QStringLiteral("Task queue"), parent)
{
    setObjectName(QStringLiteral("taskQueue"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = clearScrollArea(false);
    // The rows a change brings settle their heights over a few layout passes, the list shrinking for a
    // moment: the place the person scrolled to is taken back as the list grows again, until they
    // scroll themselves.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_keptScroll)
            bar->setValue(qMin(*m_keptScroll, maximum));
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_keptScroll.reset(); });
    m_scroll->viewport()->installEventFilter(this);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(2, 8, 2, 8);
    listColumn->setSpacing(0);
    // Only the rows in and near the view are made: a day can hold thousands.
    m_list = new LazyRowList(*m_scroll);
    m_list->setSpacing(2);
    listColumn->addWidget(m_list);
    m_empty = SheetText::label(
        QStringLiteral("Nothing queued yet. Talk to Quorvel in the morning and today's tasks land here."),
        SheetText::systemFont(13), Theme::ink3());
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setContentsMargins(TitledPanel::kInset, TitledPanel::kInset, TitledPanel::kInset,
                                TitledPanel::kInset);
    listColumn->addWidget(m_empty);
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    // The scroll area fills its widget with the window colour; the rows sit on the panel's own fill.
    list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(TitledPanel::kInset, TitledPanel::kInset, TitledPanel::kInset,
                                TitledPanel::kInset);
    buttons->setSpacing(8);
    m_build = new HUDButton(QStringLiteral("Build out all"), false, Theme::cyan(), body);
    m_build->setObjectName(QStringLiteral("buildAllButton"));
    m_build->setSymbol(QStringLiteral("sparkles"));
    m_copy = new HUDButton(QStringLiteral("Copy day"), false, Theme::cyan(), body);
    m_copy->setObjectName(QStringLiteral("copyDayButton"));
    m_copy->setSymbol(QStringLiteral("doc.on.doc"));
    // A change of label keeps the button's width, so its neighbour stays put.
    m_build->setLabelsInTurn({QStringLiteral("Build out all"), QStringLiteral("Building…")});
    m_copy->setLabelsInTurn({QStringLiteral("Copy day"), QStringLiteral("Copied")});
    buttons->addWidget(m_build);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setBody(body);
    // The list runs to the panel's edges; the rows and the buttons keep their own insets.
    body->setContentsMargins(0, 0, 0, 0);
    // The panel fills the height it is offered and the list takes what the header and buttons leave.
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* frame = static_cast<QVBoxLayout*>(layout());
    frame->setStretch(0, 1);
    frame->setStretch(1, 0);

    connect(m_build, &QAbstractButton::clicked, this, &TaskQueuePanel::buildAllRequested);
    connect(m_copy, &QAbstractButton::clicked, this, &TaskQueuePanel::copyDay);
    setItems({}, std::nullopt, {});
}

void TaskQueuePanel::setItems(const QList<TodoItem*>& items, const std::optional<QUuid>& selectedID,
                              const OwnerOf& ownerOf)
{
    setMeta(QStringLiteral("// today · ") + QString::number(items.size()));
    m_keptScroll = m_scroll->verticalScrollBar()->value();
    const std::optional<QUuid> selectedBefore = m_selectedID;
    m_selectedID = selectedID;
    m_ownerOf = ownerOf;
    // A row's values are read when it is made; of the rest only what places them (the id and the
    // title, which sets the height) is read now.
    QList<Shown> shown;
    shown.reserve(items.size());
    for (TodoItem* item : items)
        shown.append({item, item->id(), item->title()});
    const QList<Shown> before = std::exchange(m_shown, shown);
    const bool sameRows = before.size() == m_shown.size() &&
                          std::equal(before.begin(), before.end(), m_shown.begin(),
                                     [](const Shown& a, const Shown& b) { return a.id == b.id; });
    if (!sameRows) {
        m_list->reset(
            m_shown.size(), [this](qsizetype i) { return makeRow(i); },
            [this](qsizetype i, int width) { return m_sizer.height(int(i) + 1, m_shown[i].title, width); });
    } else {
        // Only the rows that changed are made anew, in their places: the list keeps its height and
        // the person's scroll position.
        QList<qsizetype> changed;
        for (qsizetype i = 0; i < m_shown.size(); ++i) {
            if (before[i].title != m_shown[i].title)
                changed.append(i);
            else if (auto* row = static_cast<TaskRow*>(m_list->rowAt(i)); row && row->data() != dataAt(i))
                changed.append(i);
        }
        m_list->replace(changed);
    }
    m_empty->setVisible(items.isEmpty());
    // A selection that moved (a tick passing it on to the next open to-do) is brought into view once
    // the rows are laid out; the person's own scrolling is left alone otherwise.
    if (selectedID && selectedID != selectedBefore && selectedID != m_clickedID)
        QTimer::singleShot(0, this, [this] { showSelectedRow(); });
}

bool TaskQueuePanel::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel over the list is the person scrolling: their place, not the kept one, counts from now.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel)
        m_keptScroll.reset();
    return TitledPanel::eventFilter(watched, event);
}

TaskRow::Data TaskQueuePanel::dataAt(qsizetype index) const
{
    const TodoItem& item = *m_shown[index].item;
    TaskRow::Data row;
    row.id = m_shown[index].id;
    row.index = int(index) + 1;
    row.title = m_shown[index].title;
    row.owner = m_ownerOf ? m_ownerOf(item) : QString();
    if (const Entity* project = item.project())
        row.project = project->name();
    row.carried = item.carriedOverCount() >= 1;
    row.done = item.isDone();
    row.selected = m_selectedID && row.id == *m_selectedID;
    return row;
}

TaskRow* TaskQueuePanel::makeRow(qsizetype index)
{
    auto* row = new TaskRow(dataAt(index));
    connect(row, &TaskRow::clicked, this, [this](const QUuid& id) {
        // A row the person clicked is in view already.
        m_clickedID = id;
        emit selectRequested(id);
    });
    connect(row, &TaskRow::toggleRequested, this, &TaskQueuePanel::toggleRequested);
    return row;
}

QList<TaskRow*> TaskQueuePanel::rows() const
{
    QList<TaskRow*> rows;
    for (QWidget* row : m_list->madeRows())
        rows.append(static_cast<TaskRow*>(row));
    return rows;
}

void TaskQueuePanel::showSelectedRow()
{
    m_keptScroll.reset();
    for (qsizetype i = 0; m_selectedID && i < m_shown.size(); ++i) {
        if (m_shown[i].id == *m_selectedID) {
            m_list->ensureRowVisible(i);
            return;
        }
    }
}

void TaskQueuePanel::setBuilding(bool building)
{
    m_build->setText(building ? QStringLiteral("Building…") : QStringLiteral("Build out all"));
    m_build->setEnabled(!building);
    m_build->updateGeometry();
}

void TaskQueuePanel::copyDay()
{
    emit copyDayRequested();
    m_copied = true;
    showCopied();
    // Each copy ends its own "Copied": the first reset can cut a later copy's short.
    QTimer::singleShot(kCopiedDuration, this, [this] {
        m_copied = false;
        showCopied();
    });
}

void TaskQueuePanel::showCopied()
{
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy day"));
    m_copy->updateGeometry();
}
