#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// Plain text wrapped to the widget's width over at most a given number of lines, the last line
// ending in "…" when the text goes on; its height follows its width. For titles and summaries that
// must not push the rest of a panel down.
class LineClampText : public QWidget {
    Q_OBJECT

public:
    LineClampText(const QFont& font, const QColor& color, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    // Extra space between lines, in logical pixels; 0 by default.
    void setLineGap(int gap);

    // The lines as shown at `width` (the last one elided when the text is cut).
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;
    void forgetLayouts();

    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines;
    int m_lineGap = 0;
    // The last few layouts asked for, newest first: a layout pass asks for the height at one width many
    // times, and at another width or two between them.
    struct Laid {
        int width;
        QStringList lines;
    };
    mutable QList<Laid> m_laid;
    mutable std::optional<QSize> m_sizeHint;
};
