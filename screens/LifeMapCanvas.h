#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <optional>

class Entity;
class HoloCore;

// The life map itself: two dashed rings around the particle core, the projects on the inner ring and
// the people on the outer one, each a glowing dot over its name (never cut). Clicking a node reports
// its entity's id; the map keeps no selection of its own, it draws the one it is given.
class LifeMapCanvas : public QWidget {
    Q_OBJECT

public:
    explicit LifeMapCanvas(QWidget* parent = nullptr);

    // Reads each entity's name, kind and colour once.
    void setNodes(const QList<Entity*>& projects, const QList<Entity*>& people);
    void setSelected(const std::optional<QUuid>& id);

    struct Node {
        QUuid id;
        QString name; // as drawn (a person's in capitals)
        bool person = false;
        QColor color;
        QPointF point; // the centre of dot and name together
    };
    const QList<Node>& nodes() const { return m_nodes; }
    // The node under `position` (a click there picks it); nullptr for none.
    const Node* nodeAt(const QPointF& position) const;
    HoloCore* core() const { return m_core; }

signals:
    void picked(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class LifeMapNodes;
    void placeNodes();
    void paintNodes(QPainter& painter) const;
    QRectF nodeRect(const Node& node) const;

    QList<Node> m_nodes;
    qsizetype m_projectCount = 0;
    std::optional<QUuid> m_selected;
    HoloCore* m_core;
    QWidget* m_nodeLayer;
};
