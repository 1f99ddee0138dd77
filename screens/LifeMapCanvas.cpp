/*
 * Draws entities as glowing dots with names on two dashed rings around a core, and reports the id
 * of the node that is pressed. setNodes copies what it needs from the entities into m_nodes,
 * projects first and people after, with m_projectCount marking the boundary. placeNodes then
 * derives each node's point from the canvas size, so it runs again on every resize. The canvas
 * paints the rings itself, beneath its child widgets, while a second child above the core paints
 * the nodes and takes the presses. Painting and hit testing both start from nodeRect, which keeps
 * the clickable area in step with what is drawn.
 */
#include "screens/LifeMapCanvas.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/HoloCore.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "resources/ResourceAssets.h"
#include "screens/logic/LifeMap.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The widest a node's name is drawn, wider than any window.
constexpr qreal kLongestName = 2000;

constexpr qreal kCoreEnergy = 0.5;
constexpr qreal kCoreShare = 0.55;
constexpr qreal kDotToName = 6;

// Diameters of the filled dot and of the thin circle around it, which share a centre.
struct NodeLook {
    qreal dot;
    qreal outline;
};

NodeLook look(bool person)
{
    return person ? NodeLook{9, 18} : NodeLook{16, 28};
}

QFont lifeMapCanvasNameFont(bool person)
{
    return person ? monoFont(9.5, 500) : SheetText::systemFont(13, QFont::Medium);
}

// A node's name as drawn: cut to the widest name, in capitals for a person. Only a start of the name
// that is already too wide is put in capitals (a longer start, until one is), so a name of a megabyte
// costs what its shown part does; capitals of a start are the start of the capitals.
QString lifeMapCanvasNodeName(const QString& name, bool person)
{
    const QFontMetricsF metrics(lifeMapCanvasNameFont(person));
    if (!person)
        return ClampedText::elideRight(metrics, name, kLongestName);
    // Tries starts of 512, 1024, 2048 and so on; a name of 512 characters or fewer skips the loop.
    // An elided result that differs from its head proves that the head was already too wide, so
    // nothing after it could show. If every start fits, the whole name is capitalised below.
    for (qsizetype count = 512; count < name.size(); count *= 2) {
        // Never between the two halves of a character.
        const qsizetype cut = name.at(count - 1).isHighSurrogate() ? count + 1 : count;
        const QString head = name.left(cut).toUpper();
        const QString elided = ClampedText::elideRight(metrics, head, kLongestName);
        if (elided != head)
            return elided;
    }
    return ClampedText::elideRight(metrics, name.toUpper(), kLongestName);
}

} // namespace

// The nodes drawn above the core, and the clicks that pick them.
class LifeMapNodes : public QWidget {
public:
    explicit LifeMapNodes(LifeMapCanvas* canvas) : QWidget(canvas), m_canvas(canvas) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas->paintNodes(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The layer covers the whole canvas from its origin, so the event's position needs no
        // mapping.
        if (const LifeMapCanvas::Node* node = m_canvas->nodeAt(event->position())) {
            // A copy: picking rebuilds the nodes.
            const QUuid id = node->id;
            emit m_canvas->picked(id);
            event->accept();
            return;
        }
        // The base class ignores the press, which lets it travel on to the parent widget.
        QWidget::mousePressEvent(event);
    }

private:
    LifeMapCanvas* m_canvas;
};

LifeMapCanvas::LifeMapCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lifeMap"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_core = new HoloCore(kCoreEnergy, this);
    m_core->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nodeLayer = new LifeMapNodes(this);
    m_nodeLayer->raise();
}

// The entities are only read during this call and must not be null. A later change of name or
// colour shows after the next call. The selection is held as an id, so it survives the rebuild and
// simply matches no node if its entity is gone.
void LifeMapCanvas::setNodes(const QList<Entity*>& projects, const QList<Entity*>& people)
{
    m_nodes.clear();
    m_projectCount = projects.size();
    for (const QList<Entity*>* list : {&projects, &people}) {
        const bool person = list == &people;
        for (const Entity* entity : *list) {
            Node node;
            node.id = entity->id();
            // A name wider than any map is cut: it is measured and drawn at every layout and paint.
            node.name = lifeMapCanvasNodeName(entity->name(), person);
            node.person = person;
            node.color = colorAsset(LifeMap::nodeColorAsset(*entity));
            m_nodes.append(node);
        }
    }
    placeNodes();
    m_nodeLayer->update();
}

void LifeMapCanvas::setSelected(const std::optional<QUuid>& id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    m_nodeLayer->update();
}

// Each ring numbers its nodes from 0: with 3 projects and 2 people, the node at index 4 is person
// 1 of 2.
void LifeMapCanvas::placeNodes()
{
    const qsizetype people = m_nodes.size() - m_projectCount;
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        const bool person = i >= m_projectCount;
        m_nodes[i].point = person
                               ? LifeMap::nodePoint(i - m_projectCount, people, size(), LifeMap::Ring::people)
                               : LifeMap::nodePoint(i, m_projectCount, size(), LifeMap::Ring::projects);
    }
}

// The dot, the gap and the name stacked as one box centred on the node's point, so the dot itself
// sits above that point. For a person whose font is 12 high the box is 9 + 6 + 12 = 27 high, and
// the dot's centre lies 9 above the point.
QRectF LifeMapCanvas::nodeRect(const Node& node) const
{
    const NodeLook sizes = look(node.person);
    const QFontMetricsF metrics(lifeMapCanvasNameFont(node.person));
    const qreal width = std::max(sizes.dot, metrics.horizontalAdvance(node.name));
    const qreal height = sizes.dot + kDotToName + metrics.height();
    return QRectF(node.point.x() - width / 2, node.point.y() - height / 2, width, height);
}

// The result points into m_nodes and is good only until setNodes runs again; nullptr when nothing
// is hit.
const LifeMapCanvas::Node* LifeMapCanvas::nodeAt(const QPointF& position) const
{
    // The front-most node wins: people are drawn after projects.
    for (auto node = m_nodes.crbegin(); node != m_nodes.crend(); ++node) {
        const QRectF stack = nodeRect(*node);
        const NodeLook sizes = look(node->person);
        const QPointF dot(node->point.x(), stack.top() + sizes.dot / 2);
        // The outline reaches past the box, by 6 above it for a project (28 against 16), so it is
        // tested separately.
        const QRectF outline(dot - QPointF(sizes.outline / 2, sizes.outline / 2),
                             QSizeF(sizes.outline, sizes.outline));
        if (stack.contains(position) || outline.contains(position))
            return &*node;
    }
    return nullptr;
}

void LifeMapCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const qreal radius = 0.5 * std::min(width(), height());
    // The core's side is a share of half the shorter edge: an 800 by 600 canvas has a radius of
    // 300 and a core 165 wide.
    const qreal side = kCoreShare * radius;
    m_core->setGeometry(QRectF(0.5 * width() - side / 2, 0.5 * height() - side / 2, side, side).toRect());
    m_nodeLayer->setGeometry(rect());
    placeNodes();
}

void LifeMapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(0.5 * width(), 0.5 * height());
    const qreal radius = 0.5 * std::min(width(), height());
    QPen pen(Theme::withOpacity(Theme::cyan(), 0.18), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({2, 6}); // in units of the pen's width, which is 1
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const LifeMap::Ring ring : {LifeMap::Ring::projects, LifeMap::Ring::people}) {
        // ringRadius is a fraction of the same half edge, so the rings scale with the canvas.
        const qreal r = LifeMap::ringRadius(ring) * radius;
        painter.drawEllipse(centre, r, r);
    }
}

void LifeMapCanvas::paintNodes(QPainter& painter) const
{
    for (const Node& node : m_nodes) {
        // With no selection the optional is empty and equals no id.
        const bool selected = m_selected == node.id;
        const NodeLook sizes = look(node.person);
        const QRectF stack = nodeRect(node);
        const QPointF dot(node.point.x(), stack.top() + sizes.dot / 2);
        // Used twice: in the glow's own coordinates, centred in its area, and then directly on the
        // canvas.
        const auto drawDot = [&](QPainter& target, const QPointF& at, qreal dotOpacity,
                                 qreal outlineOpacity) {
            target.setPen(Qt::NoPen);
            target.setBrush(Theme::withOpacity(node.color, dotOpacity));
            target.drawEllipse(at, sizes.dot / 2, sizes.dot / 2);
            target.setBrush(Qt::NoBrush);
            target.setPen(QPen(Theme::withOpacity(node.color, outlineOpacity), 1));
            // Half the pen's width is taken off the radius, so the stroke ends exactly at the
            // outline's edge: 14 - 0.5 + 0.5 for a project. Without it the stroke would spill over
            // the area given to the glow.
            target.drawEllipse(at, sizes.outline / 2 - 0.5, sizes.outline / 2 - 0.5);
        };
        const qreal dotOpacity = selected ? 1 : 0.75;
        const qreal outlineOpacity = selected ? 1 : 0.35;
        // The kind fixes both diameters and the selection both opacities, so the key differs
        // wherever the drawn shape does; the glow's colour is passed separately.
        const QString key =
            QStringLiteral("life-map-dot.%1.%2.%3").arg(node.person).arg(dotOpacity).arg(outlineOpacity);
        const QSizeF area(sizes.outline, sizes.outline);
        Glow::paint(painter, dot - QPointF(sizes.outline / 2, sizes.outline / 2), area, selected ? 10 : 5,
                    Theme::withOpacity(node.color, 0.9), key, [&](QPainter& shape) {
                        drawDot(shape, QPointF(sizes.outline / 2, sizes.outline / 2), dotOpacity,
                                outlineOpacity);
                    });
        drawDot(painter, dot, dotOpacity, outlineOpacity);

        painter.setFont(lifeMapCanvasNameFont(node.person));
        painter.setPen(selected ? Theme::ink() : Theme::ink2());
        // Takes up what nodeRect leaves below the dot and the gap, so a change to the stacking
        // there must be matched here.
        const QRectF name(stack.left(), stack.top() + sizes.dot + kDotToName, stack.width(),
                          stack.height() - sizes.dot - kDotToName);
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                         node.name);
    }
}
