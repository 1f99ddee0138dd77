#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QHash>
#include <QString>
#include <QUuid>
#include <QWidget>

class LineClampText;

// One to-do of the task queue: its number, title (struck through once done), a meta line with the
// owner tag, the project and the carried-over mark, and the done dot. A click on the dot asks for a
// toggle; a click anywhere else on the row asks for the selection. The row keeps the values it shows,
// not the record, so a click always names the to-do by id.
class TaskRow : public QWidget {
    Q_OBJECT

public:
    struct Data {
        QUuid id;
        int index = 1; // counted from 1
        QString title;
        QString owner;   // "CLAUDE", "ASSIST" or "YOU"
        QString project; // empty without a project
        bool carried = false;
        bool done = false;
        bool selected = false;

        bool operator==(const Data&) const = default;
    };

    explicit TaskRow(const Data& data, QWidget* parent = nullptr);

    // The heights rows lay themselves out in, found without making them: a list of thousands places
    // its rows before it makes the few in view. It keeps each title's width on one line, which does
    // not change with the row's.
    class Sizer {
    public:
        Sizer();
        // A row numbered `index`, of `title`, done or not, at `width`.
        int height(int index, const QString& title, int width);

    private:
        int titleLines(const QString& title, int width);

        QFont m_titleFont;
        int m_lineHeight;
        int m_metaHeight;
        QHash<qsizetype, QSize> m_numbers; // by the number's length
        QHash<QString, qreal> m_titleWidths;
    };

    const Data& data() const { return m_data; }
    // "01", "02", … "10", "100".
    QString number() const { return numberOf(m_data.index); }
    static QString numberOf(int index);
    // The meta line as written, before the display puts it in capitals: "[YOU]", the project,
    // "· carried" when carried over.
    QStringList metaPieces() const;
    QAbstractButton* doneDot() const { return m_dot; }

signals:
    void clicked(const QUuid& id);
    void toggleRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Data m_data;
    QAbstractButton* m_dot;
    bool m_pressed = false;
};
