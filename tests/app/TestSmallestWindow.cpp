#include "app/Dock.h"
#include "kit/HUDButton.h"
#include "kit/HUDPanel.h"
#include "kit/SheetLayer.h"
#include "kit/SheetTitle.h"
#include "screens/CoreStat.h"
#include "screens/LineClampText.h"
#include "screens/ScoreDial.h"
#include "screens/WeekBars.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/app/ShownViews.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QtTest>

namespace {

// The window's content at its smallest.
constexpr QSize kSmallest{1180, 760};

QString path(const QWidget* widget, const QWidget* root)
{
    QStringList names;
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return names.join(QLatin1Char('/'));
}

bool inScrolledContent(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
            area && area->viewport() == w)
            return true;
    }
    return false;
}

// What shows of a widget in its parent: the glow some keep around themselves may spill past the parent,
// as may a panel's (a column of panels is placed by what shows of them).
int glowOf(const QWidget* widget)
{
    int glow = 0;
    if (const auto* button = qobject_cast<const HUDButton*>(widget))
        glow = button->buttonStyle().bleed();
    else if (qobject_cast<const ScoreDial*>(widget))
        glow = ScoreDial::glowPadding();
    else if (qobject_cast<const CoreStat*>(widget))
        glow = CoreStat::glowPadding();
    else if (const auto* title = qobject_cast<const SheetTitle*>(widget))
        glow = title->glowPadding();
    else if (qobject_cast<const WeekBars*>(widget))
        glow = WeekBars::glowPadding();
    else if (qobject_cast<const Dock*>(widget))
        glow = Dock::bleed();
    return qMax(glow, HUDPanel::bleed());
}

// Where a widget draws its text, in the root's coordinates; empty for a widget without text.
QRect textRect(const QWidget* widget, const QWidget* root)
{
    QRect local;
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
        local = label->contentsRect();
    else if (const auto* hud = qobject_cast<const HUDButton*>(widget); hud && !hud->text().isEmpty())
        local = hud->bodyRect();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
             button && !button->text().isEmpty())
        local = button->rect();
    else if (const auto* clamp = qobject_cast<const LineClampText*>(widget);
             clamp && !clamp->text().isEmpty())
        local = clamp->rect();
    if (local.isEmpty())
        return {};
    return QRect(widget->mapTo(root, local.topLeft()), local.size());
}

// What breaks a layout that does not fit: a child cut by its parent, a button shorter than its label,
// a heading cut at its sides, texts drawn over each other. Scrolled content is left to its scroll area, which
// is itself checked.
QStringList faults(QWidget& root)
{
    QStringList found;
    QList<QPair<const QWidget*, QRect>> texts;
    const QList<QWidget*> widgets = root.findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&root) || widget->isWindow())
            continue;
        const QWidget* parent = widget->parentWidget();
        const bool scrolled = inScrolledContent(widget);
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent);
        if (!scrolled && !(area && area->viewport() != widget) &&
            !parent->rect()
                 .adjusted(-glowOf(widget), -glowOf(widget), glowOf(widget), glowOf(widget))
                 .contains(widget->geometry()))
            found << QStringLiteral("%1 at %2 is outside its parent's %3")
                         .arg(path(widget, &root))
                         .arg(QDebug::toString(widget->geometry()), QDebug::toString(parent->rect()));
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
            button && !button->text().isEmpty()) {
            // As wide as its label asks, and tall enough for a line of it.
            const auto* hud = qobject_cast<const HUDButton*>(widget);
            const int high = hud ? hud->bodyRect().height() : button->height();
            const int line = QFontMetrics(hud ? HUDButtonStyle::font() : button->font()).height();
            if (button->width() < button->sizeHint().width() || high < line)
                found << QStringLiteral("%1 \"%2\" is %3, its label needs %4 wide, %5 high")
                             .arg(path(widget, &root), button->text(), QDebug::toString(button->size()))
                             .arg(button->sizeHint().width())
                             .arg(line);
        }
        // A heading draws its one line centred in its rect (its glow may spill past it): narrower than
        // the line, it is cut at both sides.
        if (const auto* title = qobject_cast<const SheetTitle*>(widget);
            title && title->width() < title->sizeHint().width() - 2 * title->glowPadding())
            found << QStringLiteral("%1 \"%2\" is %3 wide, its line needs %4")
                         .arg(path(widget, &root), title->text())
                         .arg(title->width())
                         .arg(title->sizeHint().width() - 2 * title->glowPadding());
        if (!scrolled) {
            const QRect text = textRect(widget, &root);
            if (!text.isEmpty())
                texts.append({widget, text});
        }
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i].first;
            const QWidget* b = texts[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || !texts[i].second.intersects(texts[j].second))
                continue;
            found << QStringLiteral("%1 and %2 overlap").arg(path(a, &root), path(b, &root));
        }
    }
    return found;
}

} // namespace

// Every space and sheet at the window's smallest size: laid out whole, every label readable.
class TestSmallestWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        qputenv("QUORVEL_REDUCE_MOTION", "1");
    }

    void laidOutWhole_data()
    {
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {kSmallest, RootWindowFixture::kWindowSize}) {
            const QByteArray at =
                " at " + QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            for (const auto& [name, shown] : ShownViews::all())
                QTest::newRow(name + at) << shown << size;
        }
    }

    void laidOutWhole()
    {
        QFETCH(Shown, shown);
        QFETCH(QSize, size);
        RootWindowFixture fixture(400);
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        root->resize(size);
        QWidget* shownIn = ShownViews::open(shown, fixture, *root);
        QVERIFY(shownIn && shownIn->isVisible());
        // A space is checked with the window around it; a sheet on its own.
        QWidget* checked = qobject_cast<SheetLayer*>(shownIn) ? shownIn : root.get();
        QTest::qWait(100);
        QCOMPARE(root->size(), size);
        const QStringList found = faults(*checked);
        if (!found.isEmpty())
            QFAIL(qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSmallestWindow)
#include "TestSmallestWindow.moc"
