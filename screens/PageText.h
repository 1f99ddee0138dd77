#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QTextLayout;

// A long read-only text wrapped to the widget's width, selectable with the mouse and copyable, as tall
// as its lines. It is laid out lazily, so that a text of any length shows at once: the text is cut
// into pieces (its paragraphs, long ones cut again near a word boundary), only the pieces being painted
// are laid out, and between events the rest are measured a slice at a time. A piece not measured yet
// counts at a height estimated from its length.
class PageText : public QWidget {
    Q_OBJECT

public:
    PageText(const QFont& font, const QColor& color, qreal lineGap, QWidget* parent = nullptr);
    ~PageText() override;

    void setText(const QString& text);
    QString toPlainText() const { return m_text; }

    // Whether the person can select and copy it (by default); otherwise it reads as a plain label.
    void setSelectable(bool selectable);
    void setSelectionColors(const QColor& background, const QColor& text);
    // The selected part of the text, exactly as it stands in the text.
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // Whether every piece has been measured at the current width: the height is then exact.
    bool isMeasured() const { return m_unmeasured == 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        // Measured at the current width; below 0 while only estimated.
        qreal height = -1;
    };

    void cutIntoPieces();
    qreal estimatedHeight(const Piece& piece) const;
    qreal pieceHeight(const Piece& piece) const;
    std::unique_ptr<QTextLayout> layOut(const Piece& piece) const;
    QTextLayout& laidOut(qsizetype index);
    void measure(qsizetype index);
    void restartMeasuring();
    void fitHeight();
    // The piece at `y` and its top; the last piece below the end of the text.
    qsizetype pieceAt(qreal y, qreal& top) const;
    qsizetype positionAt(const QPointF& point);

    QString m_text;
    QFont m_font;
    QColor m_color;
    QColor m_selectionBackground;
    QColor m_selectionText;
    qreal m_lineStep;
    QList<Piece> m_pieces;
    qsizetype m_unmeasured = 0;
    // The next piece the slices between events measure.
    qsizetype m_nextToMeasure = 0;
    int m_laidWidth = -1;
    // Layouts of the pieces painted last, by piece index; the others are let go.
    QHash<qsizetype, std::shared_ptr<QTextLayout>> m_layouts;
    QBasicTimer m_measuring;
    bool m_selectable = true;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
};
