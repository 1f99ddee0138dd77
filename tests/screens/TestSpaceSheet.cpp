/*
 * Opens a sheet from a small widget inside a larger window and checks that its layer covers the
 * window, not just that widget. It then closes the sheet, opens it again with new content and
 * deletes the space to see that everything goes with it.
 */
#include "kit/SheetLayer.h"
#include "screens/SpaceSheet.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// A space's own sheet covers the whole window and goes when the space goes.
class TestSpaceSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void coversTheWindowAndGoesWithTheSpace()
    {
        QWidget window;
        window.resize(1000, 700);
        auto* space = new QWidget(&window);
        space->setGeometry(40, 60, 500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* sheet = new SpaceSheet(window, space);
        QSignalSpy dismiss(sheet, &SpaceSheet::dismissRequested);
        QVERIFY(!sheet->isOpen());
        auto* content = new QWidget;
        content->setFixedSize(300, 200);
        sheet->open(content);
        QVERIFY(sheet->isOpen());
        QCOMPARE(sheet->layer()->parentWidget(), &window);
        QCOMPARE(sheet->layer()->geometry(), window.rect());
        QCOMPARE(sheet->content(), content);

        // Escape has to raise one dismissRequested, and the test then closes the sheet itself, as
        // the signal's receiver would.
        QTest::keyClick(sheet->layer(), Qt::Key_Escape);
        QCOMPARE(dismiss.size(), 1);
        sheet->close();
        QVERIFY(!sheet->isOpen());

        const QPointer<QWidget> reopened = new QWidget;
        sheet->open(reopened);
        const QPointer<SheetLayer> layer = sheet->layer();
        // The layer is a child of the window, so Qt's parent ownership alone would not remove it
        // along with the space. The QPointers turn null once the layer and the content are really
        // deleted.
        delete space;
        QVERIFY(!layer);
        QVERIFY(!reopened);
        QVERIFY(window.findChildren<SheetLayer*>().isEmpty());
    }
};

QTEST_MAIN(TestSpaceSheet)
#include "TestSpaceSheet.moc"
