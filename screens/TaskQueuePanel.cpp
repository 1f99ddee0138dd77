#include "screens/TaskQueuePanel.h"

#include "kit/ClearScroll.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "model/TodoItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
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
    auto* list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(2, 8, 2, 8);
    m_list->setSpacing(2);
    m_empty = SheetText::label(
        QStringLiteral("Nothing queued yet. Talk to Quorvel in the morning and today's tasks land here."),
        SheetText::systemFont(13), Theme::ink3());
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setContentsMargins(TitledPanel::kInset, TitledPanel::kInset, TitledPanel::kInset,
                                TitledPanel::kInset);
    m_list->addWidget(m_empty);
    m_list->addStretch(1);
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
    // A row's own click can lead here: it goes once its event is over.
    for (TaskRow* row : std::as_const(m_rows)) {
        m_list->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    int index = 0;
    for (const TodoItem* item : items) {
        TaskRow::Data shown;
        shown.id = item->id();
        shown.index = ++index;
        shown.title = item->title();
        shown.owner = ownerOf ? ownerOf(*item) : QString();
        if (const Entity* project = item->project())
            shown.project = project->name();
        shown.carried = item->carriedOverCount() >= 1;
        shown.done = item->isDone();
        shown.selected = selectedID && item->id() == *selectedID;
        auto* row = new TaskRow(shown, m_list->parentWidget());
        connect(row, &TaskRow::clicked, this, &TaskQueuePanel::selectRequested);
        connect(row, &TaskRow::toggleRequested, this, &TaskQueuePanel::toggleRequested);
        m_list->insertWidget(index - 1, row);
        m_rows.append(row);
    }
    m_empty->setVisible(items.isEmpty());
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
