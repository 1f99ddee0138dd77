/*
 * Builds one to-do row, number, title over a meta line, and done dot, and works out the height
 * such a row needs without building it. The constructor turns the row's data into child widgets;
 * the text widgets let the mouse through, so a click on them reaches the row and emits clicked,
 * while the dot takes its own clicks and emits toggleRequested. TaskRow::Sizer repeats the
 * constructor's arithmetic with the same constants and font helpers, so a change to the layout has
 * to be made in both.
 */
#include "screens/TaskRow.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/SheetText.h"
#include "kit/SizedText.h"
#include "kit/Theme.h"
#include "screens/LineClampText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kTaskRowDot = 7;
constexpr int kDotPadding = 6;
constexpr qreal kBarWidth = 2;
constexpr qreal kTaskRowBarGlow = 5;
constexpr qreal kMetaSpacing = 6;
constexpr int kTaskRowSide = 14;
constexpr int kTaskRowTopBottom = 10;
constexpr int kTaskRowSpacing = 12;
constexpr int kTaskRowColumnSpacing = 4;
constexpr int kTaskRowTitleLines = 2;

QFont taskRowNumberFont()
{
    return monoFont(10, 500);
}

QFont taskRowMetaFont()
{
    return withTracking(monoFont(9.5, 500), 1.0);
}

QFont taskRowTitleFont(bool done)
{
    QFont font = SheetText::systemFont(14.5, QFont::Medium);
    font.setStrikeOut(done);
    return font;
}

// The width is rounded up with 1 to spare; the height has 3 more for the drop RowNumber leaves
// above its text.
QSize taskRowNumberSize(const QString& text)
{
    const QSizeF size = SizedText::size(taskRowNumberFont(), text);
    return QSize(int(std::ceil(size.width())) + 1, int(std::ceil(size.height())) + 3);
}

int taskRowMetaHeight()
{
    return int(std::ceil(QFontMetricsF(taskRowMetaFont()).height()));
}

// The number in the row's leading column, 3 below the row's top like the title's first line.
class RowNumber : public QWidget {
public:
    RowNumber(const QString& text, const QColor& color, QWidget* parent)
        : QWidget(parent), m_text(text), m_color(color)
    {
        setFixedSize(taskRowNumberSize(text));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        SizedText::draw(painter, QRectF(rect()).adjusted(0, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_text,
                        taskRowNumberFont());
    }

private:
    QString m_text;
    QColor m_color;
};

// The owner tag, the project and the carried mark, each in its colour, in capitals on one line; the
// project is cut short when the line runs out of room.
class MetaLine : public QWidget {
public:
    struct Piece {
        QString text;
        QColor color;
    };

    MetaLine(QList<Piece> pieces, QWidget* parent) : QWidget(parent), m_pieces(std::move(pieces))
    {
        // Ignoring the text's width keeps a long project name from widening the row; paintEvent
        // shortens it instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(taskRowMetaHeight());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFont font = taskRowMetaFont();
        const QFontMetricsF metrics(font);
        qreal x = 0;
        for (const Piece& piece : m_pieces) {
            // Each piece gets what is left to the right of those before it. In a width of 100, a
            // first piece 40 wide puts the next at 46 with 54 left; at 0 or less the rest are
            // dropped.
            const qreal room = width() - x;
            if (room <= 0)
                break;
            const QString text = ClampedText::elideRight(metrics, piece.text, room);
            painter.setPen(piece.color);
            SizedText::draw(painter, QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, text,
                            font);
            x += SizedText::size(font, text).width() + kMetaSpacing;
        }
    }

private:
    QList<Piece> m_pieces;
};

// The done dot: a small circle in a padded square that is all clickable.
class DoneDot : public QAbstractButton {
public:
    DoneDot(const QColor& color, QWidget* parent) : QAbstractButton(parent), m_color(color)
    {
        setFixedSize(kTaskRowDot + 2 * kDotPadding, kTaskRowDot + 2 * kDotPadding);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(kDotPadding, kDotPadding, kTaskRowDot, kTaskRowDot));
    }

private:
    QColor m_color;
};

} // namespace

TaskRow::TaskRow(const Data& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("taskRow"));
    setCursor(Qt::PointingHandCursor);
    // Its height follows its width (a title of two lines makes a taller row); the list's stretch,
    // not the rows, takes the room left over.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kTaskRowSide, kTaskRowTopBottom, kTaskRowSide, kTaskRowTopBottom);
    row->setSpacing(kTaskRowSpacing);
    row->addWidget(new RowNumber(number(), m_data.selected ? Theme::cyan() : Theme::ink3(), this), 0,
                   Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(kTaskRowColumnSpacing);
    auto* title = new LineClampText(taskRowTitleFont(m_data.done), m_data.done ? Theme::ink3() : Theme::ink(),
                                    kTaskRowTitleLines, this);
    title->setObjectName(QStringLiteral("taskTitle"));
    title->setText(m_data.title);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    // The owner's tag comes first and the carried mark, when there is one, last; the lookups below
    // by [0] and last() rest on that order in metaPieces.
    const QStringList pieces = metaPieces();
    QList<MetaLine::Piece> meta{
        {pieces[0].toUpper(), m_data.owner == QLatin1String("YOU") ? Theme::amber() : Theme::cyan()}};
    if (!m_data.project.isEmpty())
        meta.append({m_data.project.toUpper(), Theme::ink3()});
    if (m_data.carried)
        meta.append({pieces.last().toUpper(), Theme::accent()});
    column->addWidget(new MetaLine(meta, this));
    row->addLayout(column, 1);

    // Done wins over carried: a carried to-do that is done has a cyan dot.
    const QColor dot = m_data.done      ? Theme::cyan()
                       : m_data.carried ? Theme::accent()
                                        : Theme::withOpacity(Theme::ink3(), 0.6);
    m_dot = new DoneDot(dot, this);
    m_dot->setObjectName(QStringLiteral("doneDot"));
    m_dot->setToolTip(m_data.done ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
    // At the top, its circle level with the title's first line.
    row->addWidget(m_dot, 0, Qt::AlignTop);
    connect(m_dot, &QAbstractButton::clicked, this, [this] { emit toggleRequested(m_data.id); });
}

QString TaskRow::numberOf(int index)
{
    // Pads to two digits and grows past them: 7 gives 07, 123 gives 123.
    return QString::asprintf("%02d", index);
}

// Members are initialised in the order they are declared, so m_titleFont must be declared before
// m_lineHeight, which is measured from it. The font is that of an open to-do; striking a title out
// does not change its width.
TaskRow::Sizer::Sizer()
    : m_titleFont(taskRowTitleFont(false)),
      m_lineHeight(int(std::ceil(QFontMetricsF(m_titleFont).lineSpacing()))),
      m_metaHeight(taskRowMetaHeight())
{
}

int TaskRow::Sizer::height(int index, const QString& title, int width)
{
    const QString number = numberOf(index);
    // Sizes are kept by digit count, so 07 and 42 share one measurement; this relies on the number
    // font's digits being equally wide.
    auto size = m_numbers.constFind(number.size());
    if (size == m_numbers.cend())
        size = m_numbers.insert(number.size(), taskRowNumberSize(number));
    const int dot = kTaskRowDot + 2 * kDotPadding;
    // What the side margins, number, two gaps and dot leave. At a width of 300 and a number 14
    // wide: 300 - 28 - 14 - 24 - 19 = 215.
    const int titleWidth = width - 2 * kTaskRowSide - size->width() - 2 * kTaskRowSpacing - dot;
    // An empty title or a width too small counts 0 lines but is still given the height of one.
    const int titleHeight = std::max(1, titleLines(title, titleWidth)) * m_lineHeight;
    const int column = titleHeight + kTaskRowColumnSpacing + m_metaHeight;
    // The tallest of the three decides. With lines of 18 and a meta line of 13, a two-line title
    // gives 36 + 4 + 13 = 53, and the row 73.
    return 2 * kTaskRowTopBottom + std::max({size->height(), column, dot});
}

int TaskRow::Sizer::titleLines(const QString& title, int width)
{
    if (title.isEmpty() || width <= 0)
        return 0;
    // A title that plainly fits takes one line and one that plainly does not takes both (it wraps,
    // and the second line is elided); only one near the edge, or with breaks of its own or trailing
    // spaces (which a line does not count), is laid out as its LineClampText lays it out.
    const bool plain = !title.contains(QLatin1Char('\n')) && !title.contains(QChar::LineSeparator) &&
                       !title.contains(QChar::ParagraphSeparator) && !title.back().isSpace();
    if (plain) {
        // The width on one line does not depend on the row's width, so it is measured once per
        // title and a resize reuses it.
        auto known = m_titleWidths.constFind(title);
        if (known == m_titleWidths.cend())
            known = m_titleWidths.insert(title, ClampedText::oneLineWidth(QFontMetricsF(m_titleFont), title));
        // For a width of 200, a title of 190 is one line and one of 260 is two; from 199 to 201
        // rounding could tip it, so it is laid out below.
        if (*known < width - 1)
            return 1;
        // Being too wide settles the count only with a limit of two; with a higher one the text
        // could take two lines or more.
        if (*known > width + 1 && kTaskRowTitleLines == 2)
            return 2;
    }
    return int(ClampedText::lines(title, m_titleFont, width, kTaskRowTitleLines).size());
}

QStringList TaskRow::metaPieces() const
{
    QStringList pieces{QLatin1Char('[') + m_data.owner + QLatin1Char(']')};
    if (!m_data.project.isEmpty())
        pieces.append(m_data.project);
    if (m_data.carried)
        pieces.append(QStringLiteral("· carried"));
    return pieces;
}

void TaskRow::paintEvent(QPaintEvent*)
{
    if (!m_data.selected)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::withOpacity(Theme::cyan(), 0.08));
    const QSizeF bar(kBarWidth, height());
    Glow::paint(painter, QPointF(0, 0), bar, kTaskRowBarGlow, Theme::withOpacity(Theme::cyan(), 0.9),
                QStringLiteral("taskRowBar"),
                [&](QPainter& glow) { glow.fillRect(QRectF(QPointF(), bar), Qt::white); });
    painter.fillRect(QRectF(QPointF(0, 0), bar), Theme::cyan());
}

void TaskRow::mousePressEvent(QMouseEvent* event)
{
    // Set anew by each press, so a press with another button cancels a left click under way.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TaskRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the row and let go elsewhere is no click.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked(m_data.id);
}
