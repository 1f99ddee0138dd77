#pragma once

#include "screens/logic/TodoSpace.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class TodoItem;

// One numbered row of the To-do space's table of today: the number, a checkbox and the title (struck
// through when done), the project's dot and name or "—", the owner tag and the status, where the
// assistant's to-dos get a button that opens their brief. The row reads the to-do once, when it is
// made, and keeps only what it shows: the space makes rows afresh whenever the to-do, its project or
// the owners change. Its columns line up with the space's headings (Columns).
class TodoTableRow : public QWidget {
    Q_OBJECT

public:
    // Column widths of the number, project, fit and status columns; the task takes the rest.
    struct Columns {
        static constexpr int number = 40;
        static constexpr int project = 150;
        static constexpr int fit = 90;
        static constexpr int status = 110;
        static constexpr int sideMargin = 16;
    };

    // `index` counts from 1. `toggle` marks the to-do done or not done; `brief` opens its brief.
    TodoTableRow(int index, const TodoItem& item, bool hasBrief, std::function<void()> toggle,
                 std::function<void()> brief, QWidget* parent = nullptr);

    const TodoSpace::TableRow& row() const { return m_row; }
    const TodoSpace::StatusCell& status() const { return m_status; }
    QAbstractButton* checkbox() const { return m_checkbox; }
    // Only for the assistant's open to-dos; nullptr otherwise.
    QAbstractButton* briefButton() const { return m_briefButton; }

    // Every row's height: one line of the tallest of its fonts, or the checkbox, with margins.
    static int rowHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int taskLeft() const;
    int projectLeft() const;

    TodoSpace::TableRow m_row;
    TodoSpace::StatusCell m_status;
    QAbstractButton* m_checkbox;
    QAbstractButton* m_briefButton = nullptr;
};
