#include "kit/SheetText.h"
#include "screens/PageText.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QtTest>

namespace {

QString repeated(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

// Presses the left button at `from`, moves to `to` and lets go there.
void drag(QWidget* widget, QPointF from, QPointF to)
{
    const auto send = [widget](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A page of `text` 300 wide in a scroll area 400 high, shown.
struct Shown {
    explicit Shown(const QString& text)
    {
        page = new PageText(SheetText::systemFont(15), Qt::white, 6);
        page->setText(text);
        area.setWidgetResizable(true);
        area.setWidget(page);
        area.resize(300, 400);
        area.show();
    }

    QScrollArea area;
    PageText* page;
};

} // namespace

// A long text shown lazily: selectable and copyable exactly as it stands, laid out as it is seen.
class TestPageText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void selectsTheTextAsItStands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraphs") << QStringLiteral("Slept well.\n\nWalked to the river,\nthen home.\n");
        // Longer than the pieces the text is cut into, with and without places to cut.
        QTest::newRow("long words") << repeated(QStringLiteral("morning walk by the river "), 7000);
        QTest::newRow("no spaces") << repeated(QStringLiteral("x"), 7000);
        QTest::newRow("emoji across cuts") << repeated(QString::fromUtf8("\xF0\x9F\x8C\x8A"), 7000);
    }

    void selectsTheTextAsItStands()
    {
        QFETCH(QString, text);
        Shown shown(text);
        PageText* page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.area));
        QCOMPARE(page->toPlainText(), text);
        QVERIFY(page->selectedText().isEmpty());

        // Pressing before the first line and dragging past the last selects everything.
        drag(page, QPointF(0, 0), QPointF(page->width() - 1, page->height() + 50));
        QCOMPARE(page->selectedText().size(), text.size());
        QCOMPARE(page->selectedText(), text);

        // Select all from the keyboard, then copy.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(page->selectedText().isEmpty());
        QTest::keySequence(page, QKeySequence::SelectAll);
        QTest::keySequence(page, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void doubleClickSelectsAWord()
    {
        Shown shown(QStringLiteral("quiet river walk"));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.area));
        QTest::mouseDClick(shown.page, Qt::LeftButton, {}, QPoint(2, 5));
        QCOMPARE(shown.page->selectedText(), QStringLiteral("quiet"));
    }

    void longTextsShowBeforeTheyAreMeasured_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << repeated(QStringLiteral("morning walk by the river "), 200'000);
        QTest::newRow("no spaces") << repeated(QStringLiteral("abcdefghij"), 200'000);
        QTest::newRow("short lines") << repeated(QStringLiteral("a line\n"), 200'000);
    }

    // The first frame lays out what shows, not the whole text: its height starts as an estimate and
    // settles once the rest has been measured between events. The last character can then be reached.
    void longTextsShowBeforeTheyAreMeasured()
    {
        QFETCH(QString, text);
        Shown shown(text);
        PageText* page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.area));
        QVERIFY(!page->isMeasured());
        QVERIFY(page->height() > shown.area.height());
        QTRY_VERIFY_WITH_TIMEOUT(page->isMeasured(), 120'000);
        const int measured = page->height();
        QTest::qWait(20);
        QCOMPARE(page->height(), measured);
        drag(page, QPointF(0, measured - 1), QPointF(page->width() - 1, measured + 10));
        QVERIFY(!page->selectedText().isEmpty());
        QVERIFY(text.endsWith(page->selectedText()));
    }
};

QTEST_MAIN(TestPageText)
#include "TestPageText.moc"
