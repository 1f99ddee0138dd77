#pragma once

#include "model/TodoItem.h"
#include "platform/store/Held.h"
#include "screens/TaskRow.h"
#include "screens/TitledPanel.h"

#include <QList>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>

class HUDButton;
class LazyRowList;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Today's to-dos as a numbered queue, with "Build out all" and "Copy day" for the whole day. The
// panel decides nothing about the day: the home screen gives it the rows and the selection and acts
// on what the panel asks for. It keeps only the short-lived "Copied" of its copy button.
class TaskQueuePanel : public TitledPanel {
    Q_OBJECT

public:
    using OwnerOf = std::function<QString(const TodoItem& todo)>;

    // How long the copy button reads "Copied".
    static constexpr std::chrono::milliseconds kCopiedDuration{1500};

    explicit TaskQueuePanel(QWidget* parent = nullptr);

    // The rows of `items` in their order, `ownerOf` giving each one's owner raw value. A row's values
    // are read when the row is made, as it comes near the view; the home screen gives the items again
    // when they change.
    void setItems(const QList<TodoItem*>& items, const std::optional<QUuid>& selectedID,
                  const OwnerOf& ownerOf);
    // While building, the build button reads "Building…" and cannot be pressed.
    void setBuilding(bool building);

    // The rows made: those in and near the view, in list order.
    QList<TaskRow*> rows() const;
    // How many rows the list holds, made or not, and the values of row `index` (from 0).
    qsizetype rowCount() const { return m_shown.size(); }
    TaskRow::Data dataAt(qsizetype index) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    HUDButton* buildButton() const { return m_build; }
    HUDButton* copyButton() const { return m_copy; }
    bool copied() const { return m_copied; }

signals:
    void selectRequested(const QUuid& id);
    void toggleRequested(const QUuid& id);
    void copyDayRequested();
    void buildAllRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copyDay();
    void showCopied();
    void showSelectedRow();
    TaskRow* makeRow(qsizetype index);

    QScrollArea* m_scroll;
    // A row of the list: its to-do, and what places its row.
    struct Shown {
        store::Held<TodoItem> item;
        QUuid id;
        QString title;
    };

    LazyRowList* m_list;
    QLabel* m_empty;
    QList<Shown> m_shown;
    OwnerOf m_ownerOf;
    TaskRow::Sizer m_sizer;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_clickedID;
    // The scroll position to keep while the rows of a change settle.
    std::optional<int> m_keptScroll;
    HUDButton* m_build;
    HUDButton* m_copy;
    bool m_copied = false;
};
