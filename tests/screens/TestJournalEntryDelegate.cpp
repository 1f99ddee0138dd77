#include "kit/Fonts.h"
#include "screens/JournalEntryDelegate.h"
#include "tests/support/TestSupport.h"

#include <QListView>
#include <QStandardItemModel>
#include <QtTest>

// A journal row is as tall as its title needs at the list's width: one line when the shaped title
// fits, else its wrapped height. The row heights are taken without shaping every title, so they are
// checked here against the shaped text over many widths.
class TestJournalEntryDelegate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void rowHeightFollowsTheShapedTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short") << "Garden";
        QTest::newRow("kerned capitals") << "AVATAR WAVE TO LYTTELTON";
        QTest::newRow("kerned pairs") << "Tea at Yvonne's, VAT forms, To-do list";
        QTest::newRow("accented") << "Café à la crème with Zoë and Ångström";
        QTest::newRow("not Latin") << "Ужин с Анной и Мартой в субботу";
        QTest::newRow("digits and marks") << "1,000 steps; 42% done — really?!";
        QTest::newRow("long") << "A very long title about the walk along the canal after work on Tuesday";
    }

    void rowHeightFollowsTheShapedTitle()
    {
        QFETCH(QString, title);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(title));
        QListView list;
        list.setModel(&model);
        const JournalEntryDelegate delegate(&list);
        const QFont font = displayFont(QStringLiteral("Rajdhani-SemiBold"), 17);
        const QFontMetrics metrics(font);
        const int chrome = 2 * JournalEntryDelegate::kInset +
                           QFontMetrics(withTracking(monoFont(10, 500), 1.2)).height() +
                           JournalEntryDelegate::kDateToTitle + JournalEntryDelegate::kGap;
        for (int width = 60; width <= 420; width += 3) {
            list.viewport()->resize(width + 2 * JournalEntryDelegate::kInset, 400);
            const int shaped =
                metrics.horizontalAdvance(title) <= width
                    ? metrics.height()
                    : metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, title).height();
            QCOMPARE(delegate.sizeHint({}, model.index(0, 0)).height(), chrome + shaped);
        }
    }
};

QTEST_MAIN(TestJournalEntryDelegate)
#include "TestJournalEntryDelegate.moc"
