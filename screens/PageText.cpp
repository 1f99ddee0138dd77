/*
 * Shows a long text as a list of pieces, each laid out only when it is painted, clicked or
 * measured. New text must pass through cutIntoPieces(), restartMeasuring() and fitHeight() in that
 * order, because the later steps work on the list the earlier ones leave. Painting and timer
 * slices replace estimated heights by measured ones, and fitHeight() then corrects the widget's
 * height. The selection is two offsets into the whole text, so it does not depend on pieces or
 * layouts.
 */
#include "screens/PageText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Pieces are cut near this many characters: a piece lays out in well under a millisecond, and a cut
// that finds no word boundary (a run of letters this long) shows as a line ending early.
constexpr qsizetype kPieceLength = 2000;
// How long one slice of measuring between events may run.
constexpr qint64 kSliceNanoseconds = 8'000'000;

} // namespace

// Every line advances by m_lineStep, whatever its own height. A piece's height is therefore its
// line count times the step, and positionAt() can find a line by division.
PageText::PageText(const QFont& font, const QColor& color, qreal lineGap, QWidget* parent)
    : QWidget(parent), m_font(font), m_color(color), m_selectionBackground(palette().highlight().color()),
      m_selectionText(palette().highlightedText().color()), m_lineStep(QFontMetricsF(font).height() + lineGap)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // An empty text still takes a line, as a paragraph with nothing in it does.
    cutIntoPieces();
    restartMeasuring();
    fitHeight();
}

PageText::~PageText() = default;

void PageText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Offsets into the old text may lie past the end of the new one, so the selection is dropped.
    m_anchor = m_cursor = 0;
    cutIntoPieces();
    restartMeasuring();
    fitHeight();
    update();
}

void PageText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    // Mouse events then reach the widget beneath, so a clickable parent still gets its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, !selectable);
    m_anchor = m_cursor = 0;
    update();
}

void PageText::setSelectionColors(const QColor& background, const QColor& text)
{
    m_selectionBackground = background;
    m_selectionText = text;
    update();
}

QString PageText::selectedText() const
{
    // After a backward drag the cursor lies before the anchor, so the two are put in order first.
    const qsizetype from = std::min(m_anchor, m_cursor);
    return m_text.mid(from, std::max(m_anchor, m_cursor) - from);
}

void PageText::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.size();
    update();
}

void PageText::copy() const
{
    const QString selected = selectedText();
    // With nothing selected, the clipboard keeps what it had.
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

QSize PageText::sizeHint() const
{
    return QSize(0, height());
}

void PageText::cutIntoPieces()
{
    m_pieces.clear();
    m_layouts.clear();
    qsizetype start = 0;
    while (true) {
        qsizetype end = m_text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = m_text.size();
        // A long paragraph is cut at its last space before the limit, else at the limit.
        qsizetype from = start;
        // With 5000 characters and no space the pieces are 2000, 2000 and 1000 long. If the last
        // space before the limit is at offset 1990, the first cut is at 1991 and the space stays
        // with the first piece.
        while (end - from > kPieceLength) {
            qsizetype cut = from + kPieceLength;
            qsizetype space = cut;
            while (space > from + kPieceLength / 2 && !m_text.at(space - 1).isSpace())
                --space;
            // Only the second half of the window is searched, so pieces do not become very short.
            // A cut at the limit steps back by one where it would split a surrogate pair.
            if (space > from + kPieceLength / 2)
                cut = space;
            else if (m_text.at(cut - 1).isHighSurrogate())
                --cut;
            m_pieces.append(Piece{from, cut - from});
            from = cut;
        }
        m_pieces.append(Piece{from, end - from});
        // A newline belongs to no piece. "a\n" gives pieces of length 1 and 0, so the blank last
        // line takes up height, and an empty text still gives one piece.
        if (end >= m_text.size())
            break;
        start = end + 1;
    }
}

qreal PageText::estimatedHeight(const Piece& piece) const
{
    const qreal average = std::max<qreal>(1, QFontMetricsF(m_font).averageCharWidth());
    // For example, 500 characters averaging 7 pixels in a width of 700 count as 5 lines. The lower
    // bound on the width prevents a division by zero.
    const qreal lines = std::ceil(qreal(piece.length) * average / std::max(1, width()));
    return std::max<qreal>(1, lines) * m_lineStep;
}

qreal PageText::pieceHeight(const Piece& piece) const
{
    return piece.height >= 0 ? piece.height : estimatedHeight(piece);
}

std::unique_ptr<QTextLayout> PageText::layOut(const Piece& piece) const
{
    auto layout = std::make_unique<QTextLayout>(m_text.mid(piece.start, piece.length), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(1, width()));
        line.setPosition(QPointF(0, y));
        y += m_lineStep;
    }
    layout->endLayout();
    return layout;
}

// Fetches or creates the layout and, on creation, settles the piece's height too. m_unmeasured
// goes down only if the height was still an estimate, since measure() may have counted the piece
// already. The reference is good only while some map or pointer holds the layout.
QTextLayout& PageText::laidOut(qsizetype index)
{
    auto found = m_layouts.find(index);
    if (found == m_layouts.end()) {
        found = m_layouts.insert(index, std::shared_ptr<QTextLayout>(layOut(m_pieces[index])));
        Piece& piece = m_pieces[index];
        if (piece.height < 0)
            --m_unmeasured;
        piece.height = std::max(1, (*found)->lineCount()) * m_lineStep;
    }
    return **found;
}

// Keeps the height and discards the layout, so measuring a long text does not fill memory with
// layouts.
void PageText::measure(qsizetype index)
{
    Piece& piece = m_pieces[index];
    if (piece.height >= 0)
        return;
    piece.height = std::max(1, layOut(piece)->lineCount()) * m_lineStep;
    --m_unmeasured;
}

// Heights and layouts hold for one width only, so both are reset and the new width is noted. A
// hidden widget starts no timer here; showEvent() starts it later.
void PageText::restartMeasuring()
{
    m_laidWidth = width();
    m_layouts.clear();
    for (Piece& piece : m_pieces)
        piece.height = -1;
    m_unmeasured = m_pieces.size();
    m_nextToMeasure = 0;
    if (m_unmeasured > 0 && isVisible())
        m_measuring.start(0, this);
}

void PageText::fitHeight()
{
    qreal total = 0;
    for (const Piece& piece : m_pieces)
        total += pieceHeight(piece);
    // The total is capped before the conversion to int, because a widget cannot be taller than
    // QWIDGETSIZE_MAX.
    const int fitted = int(std::min<qreal>(std::ceil(total), QWIDGETSIZE_MAX));
    if (fitted != height())
        setFixedHeight(fitted);
}

// The last piece's height is not added to `top`, so `top` is the start of the returned piece even
// for a `y` below the text. With heights 20 and 40 and a `y` of 100, the result is piece 1 with
// `top` 20, and positionAt() sees that 100 lies beyond 60.
qsizetype PageText::pieceAt(qreal y, qreal& top) const
{
    top = 0;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const qreal height = pieceHeight(m_pieces[i]);
        if (y < top + height)
            return i;
        if (i + 1 < m_pieces.size())
            top += height;
    }
    return m_pieces.size() - 1;
}

qsizetype PageText::positionAt(const QPointF& point)
{
    if (m_pieces.isEmpty() || point.y() < 0)
        return 0;
    qreal top = 0;
    const qsizetype index = pieceAt(point.y(), top);
    // Below the last line is the end of the text, as it is in any editor.
    if (point.y() >= top + pieceHeight(m_pieces[index]))
        return m_text.size();
    const QTextLayout& layout = laidOut(index);
    if (layout.lineCount() == 0)
        return m_pieces[index].start;
    // laidOut() may just have replaced an estimate. If 5 lines were estimated and 3 exist, a click
    // on the supposed fifth goes to the third.
    const int line = std::clamp(int((point.y() - top) / m_lineStep), 0, layout.lineCount() - 1);
    return m_pieces[index].start + layout.lineAt(line).xToCursor(point.x());
}

void PageText::paintEvent(QPaintEvent* event)
{
    // Measurements of another width must not be painted, so the width is checked here as well as
    // in resizeEvent().
    if (m_laidWidth != width())
        restartMeasuring();
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QRect exposed = event->rect();
    const qsizetype selectionStart = std::min(m_anchor, m_cursor);
    const qsizetype selectionEnd = std::max(m_anchor, m_cursor);
    QTextCharFormat selected;
    selected.setBackground(m_selectionBackground);
    selected.setForeground(m_selectionText);

    QHash<qsizetype, std::shared_ptr<QTextLayout>> painted;
    const qsizetype unmeasuredBefore = m_unmeasured;
    qreal top = 0;
    for (qsizetype i = 0; i < m_pieces.size() && top <= exposed.bottom(); ++i) {
        // Pieces above the exposed area add only their height and are not laid out.
        if (top + pieceHeight(m_pieces[i]) < exposed.top()) {
            top += pieceHeight(m_pieces[i]);
            continue;
        }
        QTextLayout& layout = laidOut(i);
        painted.insert(i, m_layouts.value(i));
        const Piece& piece = m_pieces[i];
        QList<QTextLayout::FormatRange> selections;
        // The selection is clipped to the piece and made relative to it. With pieces of 2000
        // characters at 0 and 2000, a selection from 1990 to 2010 marks the last 10 of the first
        // and the first 10 of the second.
        const qsizetype from = std::max(selectionStart, piece.start);
        const qsizetype to = std::min(selectionEnd, piece.start + piece.length);
        if (from < to)
            selections.append({int(from - piece.start), int(to - from), selected});
        layout.draw(&painter, QPointF(0, top), selections);
        top += piece.height;
    }
    // Only the pieces on screen keep their layouts.
    m_layouts.swap(painted);
    // New heights can change the widget's size, which should not happen in the middle of painting,
    // so the call is queued.
    if (m_unmeasured != unmeasuredBefore)
        QMetaObject::invokeMethod(this, &PageText::fitHeight, Qt::QueuedConnection);
}

void PageText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Height changes made by fitHeight() arrive here too. Ignoring them keeps the measurements and
    // avoids an endless restart.
    if (m_laidWidth != width()) {
        restartMeasuring();
        fitHeight();
    }
}

void PageText::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_unmeasured > 0)
        m_measuring.start(0, this);
}

void PageText::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_measuring.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Stopping while hidden loses nothing: m_nextToMeasure stays, and showEvent() restarts the
    // timer.
    if (m_unmeasured == 0 || !isVisible()) {
        m_measuring.stop();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    // The clock is read between pieces, so a slice can overrun by one piece. Pieces already
    // measured by painting return from measure() at once.
    while (m_nextToMeasure < m_pieces.size() && slice.nsecsElapsed() < kSliceNanoseconds)
        measure(m_nextToMeasure++);
    if (m_nextToMeasure >= m_pieces.size())
        m_measuring.stop();
    fitHeight();
}

void PageText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_cursor = positionAt(event->position());
    // With Shift held the old anchor stays, which extends the selection to the click.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    update();
}

void PageText::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_cursor = positionAt(event->position());
    update();
}

void PageText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer: letters and digits on either side, never past its piece.
    const qsizetype at = positionAt(event->position());
    qsizetype from = at;
    qsizetype to = at;
    const auto inWord = [this](qsizetype i) { return m_text.at(i).isLetterOrNumber(); };
    // In "say hello" a hit at offset 6 walks back to 4 and on to 9, which selects "hello". Between
    // two spaces neither walk moves and the selection is empty.
    while (from > 0 && at - from < kPieceLength && inWord(from - 1))
        --from;
    while (to < m_text.size() && to - at < kPieceLength && inWord(to))
        ++to;
    m_anchor = from;
    m_cursor = to;
    update();
}

void PageText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void PageText::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_selectable) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &PageText::copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    menu.addAction(tr("Select All"), this, &PageText::selectAll);
    menu.exec(event->globalPos());
}
