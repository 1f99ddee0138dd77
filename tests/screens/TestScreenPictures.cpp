/*
 * Builds real widgets, checks what can be measured about them and saves an image of each for a
 * person to look at. Both tests put a widget in a window through ScreenPicture::stage and then
 * grab that window with ScreenPicture::save. The symbol test lays out a grid of buttons, while the
 * panel test runs once for each data row and prepares the store and the shared brief cache before
 * it builds the panel. That cache outlives a single row, so it is emptied both before and after.
 */
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "kit/HUDButton.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "screens/BriefPanel.h"
#include "state/MacAppState.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QGridLayout>
#include <QtTest>

// Pictures of the screens' parts for people to judge; run under Xvfb as well as offscreen.
class TestScreenPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // A fixed locale keeps dates and numbers formatted through the default QLocale the same on
        // every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    // Every symbol the screens name, leading a button's label, plain and prominent.
    void symbols()
    {
        const QStringList symbols{"sparkles",
                                  "arrow.up.right",
                                  "arrow.down.to.line",
                                  "doc.on.doc",
                                  "viewfinder",
                                  "plus",
                                  "square",
                                  "checkmark.square.fill",
                                  "iphone.and.arrow.forward"};
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setHorizontalSpacing(16);
        layout->setVerticalSpacing(12);
        // One row for each symbol, plain amber in column 0 and prominent cyan in column 1, so the
        // nine symbols give eighteen buttons.
        for (int row = 0; row < symbols.size(); ++row) {
            for (const bool prominent : {false, true}) {
                auto* button =
                    new HUDButton(symbols[row], prominent, prominent ? Theme::cyan() : Theme::amber());
                button->setSymbol(symbols[row]);
                layout->addWidget(button, row, prominent ? 1 : 0, Qt::AlignLeft);
            }
        }
        auto window = ScreenPicture::stage(grid, QSize(760, 700));
        QVERIFY(window);
        // A missing icon would only leave a gap in the picture, so each name is checked here and
        // the failing one is printed.
        for (const QString& symbol : symbols)
            QVERIFY2(!SymbolIcons::icon(symbol).isNull(), qPrintable(symbol));
        const QImage image = ScreenPicture::save(*window, QStringLiteral("screens-symbols"));
        // The image is measured in device pixels and the window in logical ones. At a ratio of 2,
        // an image 1520 wide counts as 760.
        QCOMPARE(image.size() / image.devicePixelRatio(), window->size());
    }

    // The brief panel as the home screen's centre column shows it.
    void briefPanel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no to-do") << "empty" << 660 << "";
        // This kind puts no brief in the cache, so its subtitle lacks the "built by" part that the
        // two rows below expect.
        QTest::newRow("rule-built") << "rules" << 660 << "// claude";
        QTest::newRow("the assistant's") << "assistant" << 660 << "// claude \u00B7 built by claude";
        // A narrow column: the build button goes below the others.
        QTest::newRow("narrow") << "narrow" << 520 << "// claude \u00B7 built by claude";
    }

    void briefPanel()
    {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(QString, subtitle);
        // A failed check leaves the function before the clearing at its end, so each row starts by
        // emptying the cache itself.
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
        JournalStoreFixture store;
        MacAppState state;
        TodoItem* todo = nullptr;
        Entry* entry = nullptr;
        // For "empty" both pointers stay null, and the panel has to cope with having neither a
        // to-do nor an entry.
        if (kind != QLatin1String("empty")) {
            auto* project = new Entity;
            project->setName(QStringLiteral("Spring newsletter"));
            todo = new TodoItem(
                QUuid::createUuid(), QStringLiteral("Draft the launch email for the spring newsletter"),
                TodoSource::Typed, QDateTime::currentDateTime(), QDateTime::currentDateTime(), 1);
            store.context().insert(todo);
            todo->setProject(project);
            entry = new Entry;
            // A fixed day, so that the entry's date does not change from one run to the next.
            entry->setDay(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
            entry->setText(QStringLiteral("Good call with Priya about the launch."));
            store.context().insert(entry);
        }
        // The brief is filed under this to-do's key before the panel is built, so it is already
        // there when the panel looks for it. "narrow" uses the same brief as "assistant" and
        // differs only in width, 520 instead of 660.
        if (kind == QLatin1String("assistant") || kind == QLatin1String("narrow"))
            MacAICache::shared().setBrief(
                MacAI::todoKey(todo->id()),
                MacAI::Brief{
                    QStringLiteral("A launch email that gets last year's readers to open the spring issue, "
                                   "sent before Friday's print deadline."),
                    QStringLiteral("A 150-word email in the newsletter's voice with a subject line and one "
                                   "link, ready to paste into the mailing tool."),
                    {QStringLiteral("Draft"), QStringLiteral("Subject lines"), QStringLiteral("Tone check")},
                    {QStringLiteral("Approve"), QStringLiteral("Send")},
                    QStringLiteral("Write the spring launch email.")});
        auto* panel = new BriefPanel(todo, entry, {}, state);
        auto window = ScreenPicture::stage(panel, QSize(width, 460), 24);
        QVERIFY(window);
        // Every action shows whole, inside the panel.
        for (auto* button : panel->findChildren<HUDButton*>()) {
            // Hidden buttons need not have been laid out, so their geometry says nothing.
            if (!button->isVisible())
                continue;
            // bodyRect is in the button's own coordinates. For a button at (100, 400) in the
            // panel, a body starting at (2, 2) moves to (102, 402) and can be compared with the
            // panel's frame.
            const QRect body = button->bodyRect().translated(button->mapTo(panel, QPoint()));
            QVERIFY2(panel->frameRect().contains(body), qPrintable(button->text()));
            // A width equal to the size hint means the layout has neither squeezed the label nor
            // stretched the button.
            QCOMPARE(button->width(), button->sizeHint().width());
        }
        QCOMPARE(panel->subtitle(), subtitle);
        // The button is found by its object name, so it must exist in every row. With no to-do it
        // is hidden, not left out.
        QCOMPARE(panel->findChild<HUDButton*>(QStringLiteral("copyButton"))->isVisible(), todo != nullptr);
        QVERIFY(!ScreenPicture::save(*window, QStringLiteral("brief-panel-") + kind).isNull());
        // The window goes before the cache is cleared, so it is no longer there to react to the
        // change.
        window.reset();
        MacAICache::shared().setBriefs({});
    }
};

QTEST_MAIN(TestScreenPictures)
#include "TestScreenPictures.moc"
