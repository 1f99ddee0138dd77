/*
 * Lays out the row at the top of the window and keeps its texts current. refresh() is the hub: the
 * one-second timer, a change in today's to-dos and a change of task owners all lead to it, and it
 * works out the sync text, the briefs count and the clock anew. The ask and settings buttons only
 * set flags on the shared state, while an offered update arrives through updateChanged. The
 * space's title changes only through setSpace(), which is connected to no signal here, so whoever
 * switches the space has to call it.
 */
#include "app/TopBar.h"

#include "app/RootContent.h"
#include "app/StatusDot.h"
#include "app/storage/StoreOpening.h"
#include "features/MacAICache.h"
#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/HUDButtonStyle.h"
#include "kit/SizedText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/format/LocaleDates.h"
#include "platform/store/LiveQuery.h"
#include "state/MacAppState.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kTopBarSpacing = 16;
constexpr qreal kTopBarWordmarkGlow = 10;

// Used both to size the wordmark's widget and to paint it; two differing fonts would cut the word
// or misplace it.
QFont topBarWordmarkFont()
{
    return withTracking(displayFont(QStringLiteral("Rajdhani-SemiBold"), 20), 7);
}

// A label whose text is drawn at its font's exact size, half sizes included.
class SizedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Measured by SizedText, which also draws the text, and rounded up so that a fractional width
    // such as 50.2 gets 51 pixels. A smaller hint would make paintEvent() shorten a text that has
    // all its room.
    QSize sizeHint() const override
    {
        const QSizeF text = SizedText::size(font(), this->text());
        return QSize(int(std::ceil(text.width())), int(std::ceil(text.height()))).grownBy(contentsMargins());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Replaces QLabel's own drawing, so the colour has to be read from the palette, where
    // caption() puts it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Cut short with "…" when a narrow window gives it less room than it asks for.
        const QString shown =
            width() < sizeHint().width()
                ? QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, contentsRect().width())
                : text();
        SizedText::draw(painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown, font());
    }
};

// Sets the WindowText role because that is the one SizedLabel paints with.
QLabel* caption(const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new SizedLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A button that draws only its own label: no chrome, no hover look.
class PlainButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Dims the whole label while the button is held down, then leaves the drawing to the subclass.
    // A paintLabel() that sets an opacity of its own would replace the 0.6 and lose the pressed
    // look.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        paintLabel(painter);
    }
    virtual void paintLabel(QPainter& painter) = 0;
};

// Looks like a StatusDot but can be clicked: both its size and its drawing come from StatusDot's
// static functions, so the two stay alike.
class UpdateButton : public PlainButton {
public:
    using PlainButton::PlainButton;
    QSize sizeHint() const override { return StatusDot::sizeFor(text()); }

protected:
    void paintLabel(QPainter& painter) override
    {
        StatusDot::paint(painter, rect(), Theme::accent(), text());
    }
};

// The "Ask your journal" pill: the whole 238 × 32 frame takes clicks.
class AskPill : public PlainButton {
public:
    explicit AskPill(QWidget* parent) : PlainButton(parent)
    {
        // Kept in ordinary case, which is what assistive tools read; the capitals are made only
        // when painting.
        setText(QStringLiteral("Ask your journal"));
        setFixedSize(238, 32);
        setCursor(Qt::PointingHandCursor);
    }
    // Only the text shown in the pill: this class doesn't handle the key itself.
    static QString shortcutHint() { return QStringLiteral("Ctrl+K"); }

protected:
    void paintLabel(QPainter& painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.3), 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its line, so the half-pixel inset puts the frame on whole
        // pixels, from 0.5 to 237.5 across. Without it the line would be smeared over two pixels
        // and partly cut off at the edge.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

        const QRectF content = QRectF(rect()).adjusted(12, 0, -12, 0);
        const qreal iconSize = 12;
        const QPixmap icon = SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), int(iconSize),
                                                 Theme::ink2(), devicePixelRatioF());
        qreal x = content.left();
        if (!icon.isNull())
            painter.drawPixmap(QPointF(x, content.center().y() - iconSize / 2), icon);
        // Advances even when the theme has no such icon, so the text starts at 12 + 12 + 10 = 34
        // either way.
        x += iconSize + 10;

        const QFont font = monoFont(10, 500);
        painter.setFont(withTracking(font, 1.4));
        painter.setPen(Theme::ink2());
        painter.drawText(QRectF(x, content.top(), content.right() - x, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text().toUpper());
        // Back to the font without tracking: only the label is spaced out, not the shortcut.
        painter.setFont(font);
        painter.setPen(Theme::ink3());
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, shortcutHint());
    }
};

// Plain HUD button labelled with the gear symbol and "Settings".
class SettingsButton : public QAbstractButton {
public:
    explicit SettingsButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Settings"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // The style measures a body for the text alone, so the icon and its gap, 12 + 6 = 18
        // pixels, are added to the width. paintEvent() needs the same 18.
        const QSizeF body = m_style.bodySize(text());
        return QSize(int(std::ceil(body.width() + kIcon + kGap)), int(std::ceil(body.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Given an empty text so that the style draws only the body; its own label would be
        // centred without regard to the icon.
        m_style.paint(painter, rect(), QString(), isDown());
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = HUDButtonStyle::font();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text().toUpper());
        // Centres icon, gap and text as one group. At a width of 120 with 60 of text, left is (120
        // - 78) / 2 = 21, so the icon covers 21 to 33 and the text starts at 39.
        const qreal left = (width() - (kIcon + kGap + textWidth)) / 2;
        const QPixmap icon =
            SymbolIcons::pixmap(QStringLiteral("gearshape"), kIcon, m_style.color, devicePixelRatioF());
        if (!icon.isNull())
            painter.drawPixmap(QPointF(left, (height() - kIcon) / 2.0), icon);
        painter.setFont(font);
        painter.setPen(m_style.color);
        // The 2 extra pixels keep rounding of the text's width from clipping the last letter.
        painter.drawText(QRectF(left + kIcon + kGap, 0, textWidth + 2, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text().toUpper());
    }

private:
    static constexpr int kIcon = 12;
    static constexpr int kGap = 6;
    HUDButtonStyle m_style{false, Theme::cyan()};
};

} // namespace

TopBar::TopBar(store::Context& context, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state)
{
    setObjectName(QStringLiteral("topBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Gaps are added by hand below, because those before a dot are narrower than the others.
    row->setSpacing(0);

    // Only reserves room in the row and paints nothing; paintEvent() draws the word at this
    // widget's place.
    m_wordmark = new QWidget(this);
    m_wordmark->setObjectName(QStringLiteral("wordmark"));
    // The word is painted and not held as text, so assistive tools need the name set here.
    m_wordmark->setAccessibleName(QStringLiteral("QUORVEL"));
    const QFontMetricsF wordmarkMetrics(topBarWordmarkFont());
    m_wordmark->setFixedSize(int(std::ceil(wordmarkMetrics.horizontalAdvance(QStringLiteral("QUORVEL")))),
                             int(std::ceil(wordmarkMetrics.height())));
    row->addWidget(m_wordmark);
    row->addSpacing(kTopBarSpacing);

    m_spaceTitle = caption(withTracking(monoFont(10.5, 500), 1.8), Theme::ink3(), this);
    m_spaceTitle->setObjectName(QStringLiteral("spaceTitle"));
    // The space's title is what gives way when the bar is short of room (a narrow window offering an
    // update): the controls keep their size.
    m_spaceTitle->setMinimumWidth(1);
    row->addWidget(m_spaceTitle);
    // Takes up the free width, which keeps everything added after it at the right end.
    row->addStretch(1);

    // The dots keep room for their glow on the left, so the gap before them is that much smaller.
    m_syncDot = new StatusDot(Theme::cyan(), {}, this);
    m_syncDot->setObjectName(QStringLiteral("syncDot"));
    row->addWidget(m_syncDot);
    // 16 - 4 = 12 pixels here, plus the 4 that the dot keeps clear, show as the usual gap of 16.
    row->addSpacing(kTopBarSpacing - StatusDot::glowPad());

    m_briefsDot = new StatusDot(Theme::amber(), {}, this);
    m_briefsDot->setObjectName(QStringLiteral("briefsDot"));
    row->addWidget(m_briefsDot);

    auto* updateButton = new UpdateButton(this);
    m_updateButton = updateButton;
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_updateButton->setToolTip(QStringLiteral("Download the new version of Quorvel"));
    m_updateButton->setCursor(Qt::PointingHandCursor);
    row->addSpacing(kTopBarSpacing - StatusDot::glowPad());
    row->addWidget(m_updateButton);
    connect(m_updateButton, &QAbstractButton::clicked, this, [this] {
        // The offer is read at the click and not captured earlier, so the address opened is the
        // current one, and a click after the offer is gone does nothing.
        if (const auto offer = m_state.update())
            QDesktopServices::openUrl(offer->url);
    });
    row->addSpacing(kTopBarSpacing);

    m_clock = caption(withTracking(monoFont(10.5, 600), 1.6), Theme::ink(), this);
    m_clock->setObjectName(QStringLiteral("clock"));
    row->addWidget(m_clock);
    row->addSpacing(kTopBarSpacing);

    auto* ask = new AskPill(this);
    ask->setObjectName(QStringLiteral("askPill"));
    connect(ask, &QAbstractButton::clicked, this, [this] { m_state.setShowAsk(true); });
    row->addWidget(ask);
    row->addSpacing(kTopBarSpacing);

    auto* settings = new SettingsButton(this);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, [this] { m_state.setShowSettings(true); });
    row->addWidget(settings);

    followToday();
    // An owner can change without any to-do changing, so the query's signal alone would leave the
    // count stale.
    connect(&MacAICache::shared(), &MacAICache::ownersChanged, this, &TopBar::refresh);
    connect(&m_state, &MacAppState::updateChanged, this, &TopBar::updateOffer);
    // Keeps the clock within about a second of the true minute, and is also what notices midnight
    // when nothing else happens.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &TopBar::refresh);
    m_tick.start();

    // The signals connected above report only later changes, so the starting values are pulled
    // once here.
    setSpace(m_state.space());
    updateOffer();
    refresh();
}

TopBar::~TopBar() = default;

void TopBar::setSpace(MacSpace space)
{
    // The title is put in capitals after a double slash: "Abc" would show as "// ABC".
    m_space = space;
    m_spaceTitle->setText(QStringLiteral("// ") + MacSpaces::title(space).toUpper());
}

// Keeps the query on the current day. The day is fixed in the query's descriptor, so a new date
// needs a new query; while the date stays the same, the call returns at once and is cheap enough
// for every refresh().
void TopBar::followToday()
{
    // Only today's to-dos are read: the count never looks at another day, and a journal of many
    // years holds thousands.
    const QDateTime today = startOfLocalDay(QDateTime::currentDateTime());
    if (m_todos && today == m_today)
        return;
    // On the first call there is no query yet, and deleting null does nothing. Later it also ends
    // the old query's connection, so yesterday's list no longer triggers a refresh.
    delete m_todos;
    m_today = today;
    m_todos = new store::Query<TodoItem>(
        m_context,
        store::FetchDescriptor().where(QStringLiteral("day"), today).sortedBy(QStringLiteral("sortOrder")),
        this);
    connect(m_todos, &store::LiveQuery::changed, this, &TopBar::refresh);
}

// Counts today's open to-dos that the assistant can take. It relies on followToday() having run,
// since it reads the query without a null test.
int TopBar::briefsReadyCount() const
{
    const QDateTime today = startOfLocalDay(QDateTime::currentDateTime());
    // Looked up at each count, so a predicate replaced in shared() takes effect at the next
    // refresh. Unset, it fails the test below and the count is 0.
    const auto& assistantCanTake = RootContent::shared().assistantCanTake;
    int count = 0;
    for (TodoItem* todo : m_todos->results()) {
        // The day is compared again because this const method can't rebuild the query: if midnight
        // has passed since followToday(), yesterday's rows are skipped. Of three to-dos for today,
        // one done and one owned by the person, the count is 1.
        if (todo->day() == today && !todo->isDone() && assistantCanTake && assistantCanTake(*todo))
            ++count;
    }
    return count;
}

void TopBar::refresh()
{
    // Has to come before the count, which would otherwise go over yesterday's list on the first
    // tick after midnight.
    followToday();
    // Asked again at each refresh, so a changed setting shows within a second without a signal of
    // its own. An unchanged text costs nothing, as StatusDot ignores it.
    m_syncDot->setText(syncText(isCloudSyncDisabled()));
    m_briefsDot->setText(QString::number(briefsReadyCount()) + QStringLiteral(" briefs ready"));
    m_clock->setText(clockText(QDateTime::currentDateTime()));
}

void TopBar::updateOffer()
{
    const auto offer = m_state.update();
    if (offer) {
        // The text is set before the button is shown, so it never appears with an old version
        // number. Without an offer the old text stays, hidden with the button.
        m_updateButton->setText(QStringLiteral("Update ") + offer->version + QStringLiteral(" ready"));
        m_updateButton->updateGeometry();
    }
    m_updateButton->setVisible(offer.has_value());
}

// Depends only on its arguments, so it can be checked for any moment and locale. Capitals are made
// after joining, so they cover the weekday, the month and any AM or PM mark alike.
QString TopBar::clockText(const QDateTime& date, const QLocale& locale)
{
    return (LocaleDates::weekdayDayMonth(date, locale) + QStringLiteral(" · ") +
            LocaleDates::hourAndMinute(date, locale))
        .toUpper();
}

QString TopBar::hourAndMinuteFormat(const QString& timeFormat)
{
    return LocaleDates::hourAndMinuteFormat(timeFormat);
}

QString TopBar::syncText(bool cloudSyncDisabled)
{
    return cloudSyncDisabled ? QStringLiteral("Sync off") : QStringLiteral("Local only");
}

void TopBar::paintEvent(QPaintEvent*)
{
    // The wordmark's glow reaches past its own frame into the bar's margins, so the bar draws it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The wordmark is a direct child of the bar, so its geometry is already in the coordinates
    // painted in here. A parent paints before its children, and the text stays visible because
    // that child draws nothing over it.
    const QRectF frame = m_wordmark->geometry();
    const QString text = QStringLiteral("QUORVEL");
    const QFont font = topBarWordmarkFont();
    // The shape uses the same font, frame size and alignment as the text below, but from its own
    // origin, so the glow falls exactly behind the letters. Change one and the other has to
    // follow.
    Glow::paint(painter, frame.topLeft(), frame.size(), kTopBarWordmarkGlow,
                Theme::withOpacity(Theme::cyan(), 0.6), QStringLiteral("wordmark-bar"), [&](QPainter& shape) {
                    shape.setFont(font);
                    shape.setPen(Qt::black);
                    shape.drawText(QRectF(QPointF(0, 0), frame.size()), Qt::AlignLeft | Qt::AlignVCenter,
                                   text);
                });
    // Drawn after the glow, so that the letters stay sharp on top of it.
    painter.setFont(font);
    painter.setPen(Theme::cyan());
    painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter, text);
}
