/*
 * Lays out and fills the page that shows one journal entry, with a title widget that wraps, glows
 * and caches its own drawing. The constructor stacks an empty message and a scroll area in one
 * holder; showEntry() makes exactly one of them visible and, for an entry, fills the date, title
 * and text, then settles the layouts. The title shares one text layout between measuring and
 * painting, and keeps the finished picture until its text, size or pixel ratio calls for another.
 * The entry pointer set by showEntry() is also what the button's signal carries.
 */
#include "screens/JournalPage.h"

#include "kit/ClearScroll.h"
#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "screens/PageText.h"
#include "screens/logic/JournalSpace.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kJournalPagePadding = 28;
constexpr int kJournalPageSpacing = 16;
constexpr int kColumnWidth = 720;
constexpr qreal kTitleGlowRadius = 10;
constexpr qreal kExtraLineSpacing = 6;

} // namespace

// A wrapping title with a soft cyan glow behind its letters. The glow spills into the page's spacing;
// the widget keeps only the text's own lines.
class GlowingTitle : public QWidget {
public:
    explicit GlowingTitle(QWidget* parent)
        : QWidget(parent), m_font(displayFont(QStringLiteral("Rajdhani-Bold"), 40))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // sizePolicy() returns a copy, so the height-for-width flag takes effect only once the
        // copy is set back.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        // paintEvent() compares only size and pixel ratio, so a new text of the same size would
        // keep showing the old letters if the picture were not dropped here.
        m_picture = QPixmap();
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounded up, so a fractional height does not cut the last line.
        return int(std::ceil(lines(width).boundingRect().height()));
    }
    QSize sizeHint() const override { return QSize(kColumnWidth, heightForWidth(kColumnWidth)); }
    // Zero width lets the column shrink below its reading width; heightForWidth() then gives the
    // taller height of the extra lines.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(kColumnWidth)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Filling a long title's letters again at every repaint of the page (a sheet closing over it,
        // a scroll) costs tens of milliseconds: the title is drawn once per text, size and pixel ratio.
        if (size().isEmpty())
            return;
        const qreal ratio = devicePixelRatioF();
        if (m_picture.isNull() || m_picture.deviceIndependentSize() != QSizeF(size()) ||
            m_picture.devicePixelRatio() != ratio) {
            // The image is in device pixels: a 720 by 100 title at ratio 2 gets 1440 by 200.
            // Setting the ratio before the painter opens lets paintTitle() go on working in widget
            // coordinates.
            QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter picture(&image);
            paintTitle(picture);
            // The painter has to let go of the image before it is moved into the pixmap.
            picture.end();
            m_picture = QPixmap::fromImage(std::move(image));
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    void paintTitle(QPainter& painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QTextLayout& layout = lines(width());
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // addText() places text by its baseline, hence the ascent added to the line's top.
            // Trimming drops the space a wrapped line ends with.
            path.addText(QPointF(line.x(), line.y() + line.ascent()), m_font,
                         m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        const QString key = QStringLiteral("journal-title.%1.%2.%3").arg(m_font.key(), m_text).arg(width());
        // The glow goes down first, so the ink letters filled afterwards lie over it.
        Glow::paint(painter, QPointF(0, 0), size(), kTitleGlowRadius, Theme::withOpacity(Theme::cyan(), 0.4),
                    key, [&path](QPainter& shape) { shape.fillPath(path, Qt::black); });
        painter.fillPath(path, Theme::ink());
    }

    // The title laid out in lines at `width`, kept for the last width asked.
    const QTextLayout& lines(int width) const
    {
        // The returned layout is the shared member: a call with another width lays it out again,
        // so a caller must finish with the lines before asking for different ones. A changed text
        // is noticed here too, which is why setText() need not reset the width.
        if (width != m_laidWidth || m_layout.text() != m_text) {
            m_layout.setText(m_text);
            m_layout.setFont(m_font);
            QTextOption option;
            // A word longer than the line is broken inside rather than running past the edge.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            m_layout.setTextOption(option);
            m_layout.beginLayout();
            qreal y = 0;
            for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
                line.setLineWidth(std::max(1, width));
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            m_layout.endLayout();
            m_laidWidth = width;
        }
        return m_layout;
    }

    QString m_text;
    QFont m_font;
    mutable QTextLayout m_layout;
    mutable int m_laidWidth = -1;
    QPixmap m_picture;
};

JournalPage::JournalPage(QWidget* parent) : HUDPanel(Theme::cyan(), kJournalPagePadding, parent)
{
    setObjectName(QStringLiteral("journalPage"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* holder = new QWidget;
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);

    m_empty = SheetText::label(QStringLiteral("No entries yet."), SheetText::systemFont(13), Theme::ink3());
    m_empty->setObjectName(QStringLiteral("noEntries"));
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(m_empty);

    m_scroll = clearScrollArea();
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kJournalPageSpacing);
    // Wider pages keep the column at its reading width, at the leading edge.
    auto* columnWidth = new QWidget;
    // On a page with 1000 to give, the column takes 720 and the trailing stretch the other 280;
    // below 720 the column takes it all.
    columnWidth->setMaximumWidth(kColumnWidth);
    columnWidth->setLayout(column);
    row->addWidget(columnWidth, 1);
    row->addStretch(0);

    m_date = new QLabel;
    m_date->setObjectName(QStringLiteral("pageDate"));
    m_date->setFont(withTracking(monoFont(11, 500), 1.6));
    QPalette datePalette = m_date->palette();
    datePalette.setColor(QPalette::WindowText, Theme::cyan());
    m_date->setPalette(datePalette);
    column->addWidget(m_date);
    m_title = new GlowingTitle(nullptr);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(m_title);
    m_body = new PageText(SheetText::systemFont(15), Theme::ink2(), kExtraLineSpacing);
    m_body->setObjectName(QStringLiteral("pageText"));
    m_body->setSelectionColors(Theme::withOpacity(Theme::cyan(), 0.35), Theme::ink());
    column->addWidget(m_body);
    m_digIn = new HUDButton(QStringLiteral("Dig in"), false, Theme::cyan());
    m_digIn->setObjectName(QStringLiteral("digInButton"));
    m_digIn->setSymbol(QStringLiteral("sparkles"));
    column->addWidget(m_digIn, 0, Qt::AlignLeft);
    // Takes the spare height, so a short entry stays at the top.
    column->addStretch(1);
    m_scroll->setWidget(inner);
    // The scroll area fills what it holds; the page's own panel shows through.
    inner->setAutoFillBackground(false);
    stack->addWidget(m_scroll);
    connect(m_digIn, &QPushButton::clicked, this, [this] {
        if (m_entry)
            emit digIn(m_entry);
    });

    setContent(holder);
    // The page fills the column's height; its content does not sit on a stretch below it.
    auto* panelLayout = static_cast<QVBoxLayout*>(layout());
    panelLayout->setStretch(0, 1);
    panelLayout->setStretch(1, 0);
    // Last, because it touches widgets made above; the page starts on its empty message.
    showEntry(nullptr);
}

// The entry is not owned and is kept until the next call, so it must outlive its stay on the page.
// With nullptr the hidden labels keep their last texts, which dateText() and titleText() still
// return.
void JournalPage::showEntry(Entry* entry)
{
    m_entry = entry;
    m_empty->setVisible(!entry);
    m_scroll->setVisible(entry != nullptr);
    if (!entry)
        return;
    m_date->setText(JournalSpace::pageDate(entry->day()));
    m_title->setText(JournalSpace::displayTitle(entry->title()).toUpper());
    m_body->setText(entry->text());
    // The column follows the text's new height now, not a few event-loop turns later.
    for (QWidget* widget = m_body->parentWidget(); widget && widget != m_scroll;
         widget = widget->parentWidget()) {
        // Goes from the innermost parent outwards, so each layout sees the new size of the one
        // inside it. The scroll area's viewport is on the way and has no layout, hence the check.
        if (widget->layout())
            widget->layout()->activate();
    }
}

QString JournalPage::dateText() const
{
    return m_date->text();
}

QString JournalPage::titleText() const
{
    return m_title->text();
}
