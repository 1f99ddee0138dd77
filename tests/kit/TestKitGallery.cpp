/*
 * Lays out sample widgets in two columns, shows the window, saves a grab of it as a PNG and checks
 * that the save worked and the size is as set. No pixel is compared with a reference, so a change
 * of look passes. Widgets and inner layouts are created without a parent and get one when their
 * layout is attached further up, ending at the window, which then deletes them all. Anything added
 * here must therefore be placed in a layout or given a parent.
 */
#include "kit/CornerBrackets.h"
#include "kit/Fonts.h"
#include "kit/HUDBackground.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/HoloCore.h"
#include "kit/Theme.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The label has no parent, so the caller must hand it to a layout or a panel that takes it over.
// The colour goes in through a copy of the label's own palette, which leaves the other colour
// roles as they were.
QLabel* text(const QString& content, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(content);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Every component and the core side by side in one picture, for people to judge the look.
class TestKitGallery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void writesTheGallery()
    {
        // On the stack and declared first, so it outlives the pointers below and deletes the
        // attached widgets when the test returns.
        HUDBackground gallery;
        gallery.resize(1120, 660);
        auto* columns = new QHBoxLayout(&gallery);
        columns->setContentsMargins(28, 24, 28, 24);
        columns->setSpacing(24);

        auto* left = new QVBoxLayout;
        left->setSpacing(10);
        left->addWidget(
            new HUDLabel(QStringLiteral("Command centre"), QStringLiteral("Thursday 12 June"), Theme::ink()));

        auto* panel = new HUDPanel(Theme::cyan(), 16);
        auto* body = new QVBoxLayout;
        body->setSpacing(6);
        body->addWidget(
            text(QStringLiteral("QUORVEL"), displayFont(QStringLiteral("Rajdhani-Bold"), 40), Theme::ink()));
        body->addWidget(text(QStringLiteral("Good evening, Sam"),
                             displayFont(QStringLiteral("Rajdhani-SemiBold"), 22), Theme::ink()));
        body->addWidget(text(QStringLiteral("Primary text in ink"), monoFont(12, 500), Theme::ink()));
        body->addWidget(text(QStringLiteral("Secondary text in ink2"), monoFont(11, 400), Theme::ink2()));
        body->addWidget(
            text(QStringLiteral("// tertiary caption in ink3"), monoFont(10, 400), Theme::ink3()));
        body->addSpacing(6);
        body->addWidget(
            new HUDLabel(QStringLiteral("Open loops"), QStringLiteral("3 waiting"), Theme::amber()));
        body->addWidget(new HUDLabel(QStringLiteral("Projects"), {}, Theme::ink()));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        buttons->addWidget(new HUDButton(QStringLiteral("Talk"), true, Theme::accent()));
        buttons->addWidget(new HUDButton(QStringLiteral("Build out all"), true, Theme::cyan()));
        buttons->addWidget(new HUDButton(QStringLiteral("Copy"), false, Theme::cyan()));
        auto* pressed = new HUDButton(QStringLiteral("Snooze"), false, Theme::amber());
        // Sets the pressed state without a mouse event, so a still picture can show it beside the
        // released buttons.
        pressed->setDown(true);
        buttons->addWidget(pressed);
        buttons->addStretch(1);
        body->addLayout(buttons);
        panel->setContentLayout(body);
        left->addWidget(panel);

        auto* warning = new HUDPanel(Theme::amber(), 12);
        warning->setContent(text(QStringLiteral("Pair with your phone first to use the assistant."),
                                 monoFont(11, 500), Theme::amber()));
        left->addWidget(warning);

        auto* framed = new QWidget;
        framed->setMinimumHeight(70);
        auto* framedLayout = new QVBoxLayout(framed);
        framedLayout->setContentsMargins(12, 12, 12, 12);
        framedLayout->addWidget(
            text(QStringLiteral("Corner brackets alone"), monoFont(11, 400), Theme::ink2()));
        // A child of the framed widget but not an item of its layout, so the label's margins of 12
        // don't place it; setFrameMargin sets its distance separately.
        auto* brackets = new CornerBrackets(Theme::accent(), 14, framed);
        brackets->setFrameMargin(4);
        left->addWidget(framed);
        left->addStretch(1);
        columns->addLayout(left, 1);

        auto* core = new HoloCore(0.6);
        core->setFixedSize(340, 340);
        auto* right = new QVBoxLayout;
        right->addWidget(new HUDLabel(QStringLiteral("Core"), QStringLiteral("energy 0.6"), Theme::ink()));
        right->addWidget(core);
        right->addStretch(1);
        columns->addLayout(right);

        gallery.show();
        // The grab waits until the window is exposed, so the layouts have been applied at their
        // final size.
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        const QImage image = gallery.grab().toImage();
        const QString path = testOutputPath(QStringLiteral("kit-gallery.png"));
        QVERIFY(image.save(path));
        qInfo("Gallery written to %s", qPrintable(path));
        // The grab is in device pixels, so this holds at a pixel ratio of 1. It also fails if the
        // contents outgrow the window: the layout's minimum size would then push it beyond 1120 by
        // 660.
        QCOMPARE(image.size(), QSize(1120, 660));
    }
};

QTEST_MAIN(TestKitGallery)
#include "TestKitGallery.moc"
