/*
 * Builds the bar of space buttons and the talk button, and paints the frame and glows beneath
 * them. Clicks write to MacAppState, and the checked marks are set from what the state then says,
 * both after a click and on spaceChanged. The buttons paint themselves as child widgets, after the
 * dock's own paintEvent(). The layout margins, the size hint and the visible frame all start from
 * bleed(), so they have to change together.
 */
#include "app/Dock.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/SizedText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "state/MacAppState.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>

namespace {

constexpr int kPadding = 6;
constexpr int kDockSpacing = 4;
constexpr qreal kFrameGlow = 20;
constexpr qreal kDiscGlow = 14;
constexpr QSize kSpaceButton(88, 60);
constexpr QSize kTalkButton(70, 66);
constexpr qreal kDisc = 48;
// Both this and the disc size are diameters. With its 1.5 pen the ring reaches 59.5 across, which
// fits the talk button's height of 66.
constexpr qreal kRing = 58;

QColor dockFill()
{
    return QColor::fromRgbF(0.02f, 0.06f, 0.09f, 0.94f);
}

// Draws an icon, a caption and, when checked, an indicator bar. It knows nothing of the current
// space: the dock sets the checked flag, and that alone picks the colours.
class SpaceButton : public QAbstractButton {
public:
    SpaceButton(MacSpace space, QWidget* parent) : QAbstractButton(parent), m_space(space)
    {
        setText(MacSpaces::rawValue(space));
        setCheckable(true);
        setFixedSize(kSpaceButton);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.setOpacity(0.6);
        const bool selected = isChecked();
        if (selected)
            painter.fillRect(rect(), Theme::withOpacity(Theme::cyan(), 0.08));
        const QColor color = selected ? Theme::cyan() : Theme::ink3();

        const QFont font = withTracking(monoFont(9.5, 500), 1.4);
        const qreal iconSize = 16;
        const qreal captionHeight = SizedText::size(font, QString()).height();
        const qreal barHeight = 2;
        // The indicator's height counts even when it is not drawn, so the icon and caption do not
        // move when the selection changes. A caption 12 high gives a stack of 42, which starts 9
        // pixels down in the 60 pixel button.
        const qreal stack = iconSize + 6 + captionHeight + 6 + barHeight;
        qreal y = (height() - stack) / 2;

        const QPixmap icon =
            SymbolIcons::pixmap(MacSpaces::symbolName(m_space), int(iconSize), color, devicePixelRatioF());
        if (!icon.isNull())
            painter.drawPixmap(QPointF((width() - iconSize) / 2, y), icon);
        // Moves on even when there was no icon to draw, so the caption keeps its place.
        y += iconSize + 6;
        painter.setPen(color);
        SizedText::draw(painter, QRectF(0, y, width(), captionHeight), Qt::AlignCenter, text().toUpper(),
                        font);
        y += captionHeight + 6;

        if (selected) {
            const QRectF bar((width() - 26) / 2.0, y, 26, barHeight);
            Glow::paint(painter, bar.topLeft(), bar.size(), 5, Theme::withOpacity(Theme::cyan(), 0.9),
                        QStringLiteral("dock-indicator"), [&](QPainter& shape) {
                            shape.fillRect(QRectF(QPointF(0, 0), bar.size()), Qt::black);
                        });
            painter.fillRect(bar, Theme::cyan());
        }
    }

private:
    MacSpace m_space;
};

// The disc's glow spreads beyond the button; the dock draws it underneath.
class TalkButton : public QAbstractButton {
public:
    explicit TalkButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(kTalkButton);
        setToolTip(QStringLiteral("Talk to Quorvel (Ctrl+Shift+R)"));
        // The button has no text, so assistive tools need a name set here.
        setAccessibleName(QStringLiteral("Talk to Quorvel"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.setOpacity(0.6);
        // The centre is taken in fractions: for 70 by 66 it is (35, 33), where the whole-number
        // QRect would give (34, 32) and set the circles off centre.
        const QPointF center = QRectF(rect()).center();

        QPen ring(Theme::withOpacity(Theme::accent(), 0.6), 1.5);
        ring.setDashPattern({3 / 1.5, 3 / 1.5}); // dash lengths are in units of the pen's width
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(center, kRing / 2, kRing / 2);

        // The gradient's radius is 26 and the disc's is 24, so the rim stops a little short of the
        // darker end colour.
        QRadialGradient gradient(center, 26);
        gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.45f, 0.4f));
        gradient.setColorAt(1, QColor::fromRgbF(0.85f, 0.12f, 0.1f));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(center, kDisc / 2, kDisc / 2);

        const int iconSize = 18;
        const QPixmap icon =
            SymbolIcons::pixmap(QStringLiteral("mic.fill"), iconSize, Qt::white, devicePixelRatioF());
        if (!icon.isNull())
            painter.drawPixmap(center - QPointF(iconSize / 2.0, iconSize / 2.0), icon);
    }
};

} // namespace

// The state is held by reference and must outlive the dock.
Dock::Dock(MacAppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("dock"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(bleed() + kPadding, bleed() + kPadding, bleed() + kPadding, bleed() + kPadding);
    row->setSpacing(kDockSpacing);
    // The buttons are stored in the order of allCases(). The loops that set the checks and
    // spaceButton() match the two lists by index, so nothing else may be put into m_spaces.
    for (MacSpace space : MacSpaces::allCases()) {
        auto* button = new SpaceButton(space, this);
        button->setObjectName(QStringLiteral("dock-") + MacSpaces::rawValue(space));
        // Clicking the space already showing unchecks its button. The loop in here checks it again
        // without waiting for spaceChanged, which need not come when the space stays the same.
        connect(button, &QAbstractButton::clicked, this, [this, space] {
            m_state.setSpace(space);
            // A checkable button toggles itself on click; the state alone decides the look.
            for (int i = 0; i < m_spaces.size(); ++i)
                m_spaces[i]->setChecked(MacSpaces::allCases()[i] == m_state.space());
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_spaces << button;
    }
    m_talk = new TalkButton(this);
    m_talk->setObjectName(QStringLiteral("dock-talk"));
    connect(m_talk, &QAbstractButton::clicked, this, [this] { m_state.setTalking(true); });
    row->addWidget(m_talk, 0, Qt::AlignVCenter);

    const auto follow = [this] {
        for (int i = 0; i < m_spaces.size(); ++i)
            m_spaces[i]->setChecked(MacSpaces::allCases()[i] == m_state.space());
    };
    connect(&m_state, &MacAppState::spaceChanged, this, follow);
    // The signal reports later changes; this call marks the space that is current at the start.
    follow();
    // MacRootView centres the dock by its size(), so the size has to be final once the dock is
    // built.
    setFixedSize(sizeHint());
    // The first look-up reads the icon themes' indexes (milliseconds and a burst of short-lived
    // memory): here, while the boot sequence plays, rather than in the first frame of the space.
    for (MacSpace space : MacSpaces::allCases())
        SymbolIcons::icon(MacSpaces::symbolName(space));
}

QAbstractButton* Dock::spaceButton(MacSpace space) const
{
    // A space missing from allCases() has index -1, for which value() returns a null pointer.
    return m_spaces.value(MacSpaces::allCases().indexOf(space));
}

int Dock::bleed()
{
    return Glow::margin(kFrameGlow);
}

QSize Dock::sizeHint() const
{
    const int count = int(MacSpaces::allCases().size());
    // There are as many gaps as space buttons, since the talk button follows the last one. Three
    // spaces would give 264 + 70 + 12 + 12 = 358 wide, and the height is 66 + 12 = 78, both before
    // the glow's margin.
    const int width =
        count * kSpaceButton.width() + kTalkButton.width() + count * kDockSpacing + 2 * kPadding;
    const int height = qMax(kSpaceButton.height(), kTalkButton.height()) + 2 * kPadding;
    return QSize(width + 2 * bleed(), height + 2 * bleed());
}

QRect Dock::frameRect() const
{
    return rect().adjusted(bleed(), bleed(), -bleed(), -bleed());
}

void Dock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = frameRect();
    // The glow is a shadow: it shows around the frame, not through its translucent fill.
    painter.setClipRegion(QRegion(rect()).subtracted(frameRect()));
    Glow::paint(painter, frame.topLeft(), frame.size(), kFrameGlow, Theme::withOpacity(Theme::cyan(), 0.2),
                QStringLiteral("dock-frame"),
                [&](QPainter& shape) { shape.fillRect(QRectF(QPointF(0, 0), frame.size()), Qt::black); });
    // The fill and the border lie inside the frame, which the clip above shuts out.
    painter.setClipping(false);
    painter.fillRect(frame, dockFill());
    painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.25), 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half a pixel, the 1 pixel line covers whole pixels just inside the frame's edge.
    painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));

    // Follows the button's place in the layout and uses the same kDisc as TalkButton, so the glow
    // sits right behind the disc. It is painted after the frame's fill, which would otherwise dull
    // it.
    const QRectF talk = m_talk->geometry();
    const QRectF disc(talk.center().x() - kDisc / 2, talk.center().y() - kDisc / 2, kDisc, kDisc);
    Glow::paint(painter, disc.topLeft(), disc.size(), kDiscGlow, Theme::withOpacity(Theme::accent(), 0.9),
                QStringLiteral("dock-talk"), [](QPainter& shape) {
                    shape.setPen(Qt::NoPen);
                    shape.setBrush(Qt::black);
                    shape.drawEllipse(QRectF(0, 0, kDisc, kDisc));
                });
}
