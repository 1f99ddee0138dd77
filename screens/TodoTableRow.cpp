/*
 * Paints a table row by hand and keeps just two parts of it as child widgets, the checkbox and an
 * optional status button. The constructor turns the to-do into two structs, and painting reads
 * those rather than the to-do itself. Painting and resizing both take their x positions from
 * taskLeft() and projectLeft(), which keeps the children lined up with the painted text. A click
 * runs a callback handed in by the creator and changes nothing in the row.
 */
#include "screens/TodoTableRow.h"

#include "features/TaskOwner.h"
#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/SheetText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "model/TodoItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kTodoTableRowVerticalMargin = 11;
constexpr int kCheckSize = 16;
constexpr int kCheckSpacing = 10;
constexpr qreal kTodoTableRowDot = 6;
constexpr qreal kDotSpacing = 6;

// With no default label, a compiler that checks switches can point out a tone added later. Tone
// ink3 leaves the switch and ends at the last return.
QColor todoTableRowToneColor(TodoSpace::Tone tone)
{
    switch (tone) {
    case TodoSpace::Tone::cyan:
        return Theme::cyan();
    case TodoSpace::Tone::ink:
        return Theme::ink();
    case TodoSpace::Tone::ink2:
        return Theme::ink2();
    case TodoSpace::Tone::accent:
        return Theme::accent();
    case TodoSpace::Tone::amber:
        return Theme::amber();
    case TodoSpace::Tone::ink3:
        break;
    }
    return Theme::ink3();
}

QFont todoTableRowNumberFont()
{
    return monoFont(10, 500);
}

QFont todoTableRowTitleFont(bool done)
{
    QFont font = SheetText::systemFont(14, QFont::Medium);
    font.setStrikeOut(done);
    return font;
}

QFont projectFont()
{
    return SheetText::systemFont(12.5);
}

// Shared by the painted tag, the painted status and CellButton, so a status has the same type
// whether it is text or a button.
QFont cellFont()
{
    return withTracking(monoFont(9.5, 500), 1);
}

// The checkbox: a symbol and nothing else, so that the row's look stays the row's.
class CheckboxButton : public QAbstractButton {
public:
    CheckboxButton(bool done, QWidget* parent) : QAbstractButton(parent), m_done(done)
    {
        // The name tells a screen reader what a click will do, so it is the opposite of the
        // current state. A click does not alter m_done, so the symbol stays as it is until a new
        // row is built.
        setAccessibleName(done ? QStringLiteral("Mark not done") : QStringLiteral("Mark done"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kCheckSize, kCheckSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPixmap symbol =
            SymbolIcons::pixmap(m_done ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                                kCheckSize, m_done ? Theme::cyan() : Theme::ink3(), devicePixelRatioF());
        if (!symbol.isNull()) {
            painter.drawPixmap(QPoint(), symbol);
            return;
        }
        // Without an icon theme: an outlined square, filled when done.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_done ? Theme::cyan() : Theme::ink3(), 1.5));
        painter.setBrush(m_done ? QBrush(Theme::cyan()) : QBrush());
        // The inset of 2 leaves a 12 by 12 square in the 16 by 16 widget, so the outer half of the
        // 1.5 wide stroke is not cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 2, 2);
    }

private:
    bool m_done;
};

// The status column's button: its text in the column's font, nothing around it.
class CellButton : public QAbstractButton {
public:
    CellButton(const QString& text, const QColor& color, QWidget* parent)
        : QAbstractButton(parent), m_color(color)
    {
        // Upper-casing here means sizeHint() measures the very text that is painted; the
        // accessible name keeps the original case.
        setText(text.toUpper());
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Rounded up, because a width of 41.3 cut to 41 could clip the last letter.
        const QFontMetricsF metrics(cellFont());
        return QSize(int(std::ceil(ClampedText::oneLineWidth(metrics, text()))),
                     int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(cellFont());
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QColor m_color;
};

} // namespace

TodoTableRow::TodoTableRow(int index, const TodoItem& item, bool hasBrief, std::function<void()> toggle,
                           std::function<void()> brief, QWidget* parent)
    : QWidget(parent)
{
    // One owner value feeds both calls, so the tag and the status cannot disagree about whose
    // to-do it is.
    const TaskOwner owner = TaskOwner::of(item);
    m_row = TodoSpace::tableRow(index, item, owner);
    m_status = TodoSpace::statusCell(item, owner, hasBrief);
    setObjectName(QStringLiteral("todoRow"));
    setAccessibleName(m_row.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_checkbox = new CheckboxButton(m_row.done, this);
    // Calling an empty std::function throws, hence the check before the call.
    connect(m_checkbox, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        if (toggle)
            toggle();
    });
    // When the status opens nothing, m_briefButton stays null: resizeEvent() tests for that, and
    // paintEvent() draws the status text instead.
    if (m_status.opensBrief) {
        m_briefButton = new CellButton(m_status.text, todoTableRowToneColor(m_status.tone), this);
        connect(m_briefButton, &QAbstractButton::clicked, this, [brief = std::move(brief)] {
            if (brief)
                brief();
        });
    }
}

int TodoTableRow::rowHeight()
{
    // The line is rounded up before the margins are added: a tallest line of 17.2 gives 18 + 2 *
    // 11 = 40.
    const qreal line = std::max({QFontMetricsF(todoTableRowTitleFont(false)).height(),
                                 QFontMetricsF(projectFont()).height(), qreal(kCheckSize)});
    return int(std::ceil(line)) + 2 * kTodoTableRowVerticalMargin;
}

QSize TodoTableRow::sizeHint() const
{
    // The 120 is room for the title; with the fixed columns and margins the sum is 568.
    const int width = 2 * Columns::sideMargin + Columns::number + kCheckSize + kCheckSpacing + 120 +
                      Columns::project + Columns::fit + Columns::status;
    return QSize(width, rowHeight());
}

QSize TodoTableRow::minimumSizeHint() const
{
    // A zero width lets a layout squeeze the row below its hint, while the height stays fixed.
    return QSize(0, sizeHint().height());
}

int TodoTableRow::taskLeft() const
{
    return Columns::sideMargin + Columns::number;
}

int TodoTableRow::projectLeft() const
{
    // Columns are measured back from the right edge: at width 800 the status starts at 674 and the
    // project at 674 - 90 - 150 = 434. Below a width of 422 the project column stops at
    // taskLeft(), which is 56, and the columns after it run past the right margin.
    const int statusLeft = width() - Columns::sideMargin - Columns::status;
    return std::max(taskLeft(), statusLeft - Columns::fit - Columns::project);
}

void TodoTableRow::resizeEvent(QResizeEvent*)
{
    const int middle = height() / 2;
    m_checkbox->move(taskLeft(), middle - kCheckSize / 2);
    if (m_briefButton) {
        // Bounded to its column and the row height, so a long text cannot widen the button past
        // 110. Its x follows from projectLeft(), as the painted status does, so both land in the
        // same place even in a narrow row.
        const QSize size = m_briefButton->sizeHint().boundedTo(QSize(Columns::status, height()));
        m_briefButton->setGeometry(
            QRect(QPoint(projectLeft() + Columns::project + Columns::fit, middle - size.height() / 2), size));
    }
}

void TodoTableRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_row.tinted)
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.015f));
    const qreal top = kTodoTableRowVerticalMargin;
    const qreal line = height() - 2 * kTodoTableRowVerticalMargin;
    // Each cell spans the row between its vertical margins, and a negative width becomes 0.
    const auto cell = [&](qreal left, qreal width) {
        return QRectF(left, top, std::max<qreal>(0, width), line);
    };
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;

    painter.setFont(todoTableRowNumberFont());
    painter.setPen(Theme::ink3());
    painter.drawText(cell(Columns::sideMargin, Columns::number), flags, m_row.number);

    // The task column: the checkbox is a child; the title is cut to what fits.
    const qreal titleLeft = taskLeft() + kCheckSize + kCheckSpacing;
    // At width 800 this is 434 - 82 - 10 = 342, the last 10 being a gap before the project. In a
    // narrow row it can fall to 56 - 82 - 10 = -36, so it is clamped to 0 before eliding.
    const qreal titleWidth = projectLeft() - titleLeft - kCheckSpacing;
    const QFont title = todoTableRowTitleFont(m_row.done);
    painter.setFont(title);
    painter.setPen(m_row.done ? Theme::ink3() : Theme::ink());
    painter.drawText(
        cell(titleLeft, titleWidth), flags,
        ClampedText::elideRight(QFontMetricsF(title), m_row.title, std::max<qreal>(0, titleWidth)));

    const qreal projectLeftX = projectLeft();
    painter.setFont(projectFont());
    painter.setPen(Theme::ink2());
    if (m_row.projectName) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(projectColorValue(m_row.projectColor));
        painter.drawEllipse(
            QRectF(projectLeftX, top + line / 2 - kTodoTableRowDot / 2, kTodoTableRowDot, kTodoTableRowDot));
        // The dot was filled with no pen; text is drawn with the pen, so without this line the
        // name would not appear.
        painter.setPen(Theme::ink2());
        const qreal nameLeft = projectLeftX + kTodoTableRowDot + kDotSpacing;
        // 150 - 6 - 6 - 10 = 128, which ends the name 10 before the tag column.
        const qreal nameWidth = Columns::project - kTodoTableRowDot - kDotSpacing - kCheckSpacing;
        painter.drawText(
            cell(nameLeft, nameWidth), flags,
            ClampedText::elideRight(QFontMetricsF(projectFont()), *m_row.projectName, nameWidth));
    } else {
        painter.drawText(cell(projectLeftX, Columns::project), flags, QStringLiteral("—"));
    }

    const qreal fitLeft = projectLeftX + Columns::project;
    painter.setFont(cellFont());
    painter.setPen(todoTableRowToneColor(m_row.tagTone));
    painter.drawText(cell(fitLeft, Columns::fit), flags, m_row.tag);

    // When a button exists it paints this text itself; drawing it here too would put it down
    // twice.
    if (!m_status.opensBrief) {
        painter.setPen(todoTableRowToneColor(m_status.tone));
        painter.drawText(cell(fitLeft + Columns::fit, Columns::status), flags, m_status.text.toUpper());
    }
}
