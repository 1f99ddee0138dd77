/*
 * Checks the pure text and link helpers of the brief panel against literal expected values. Most
 * slots come in pairs: Qt Test runs the `_data` slot first to fill a table, then calls the slot of
 * the same name once per row, where `QFETCH` reads the columns by name. The export tests also
 * write real files inside a temporary folder that goes away with its `QTemporaryDir`. The link
 * tests read the address back in two independent ways, so an encoding that suits just one kind of
 * reader fails.
 */
#include "features/TaskBrief.h"
#include "screens/logic/BriefLogic.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// The "q" value as the chat's web server reads a form-encoded query: "+" is a space there.
QString formDecodedQ(const QUrl& link)
{
    // The query is taken still percent-encoded, so the splitting below sees only real separators:
    // an ampersand inside the prompt is %26 here and cannot cut the value short.
    const QByteArray query = QUrl::fromEncoded(link.toEncoded()).query(QUrl::FullyEncoded).toLatin1();
    for (QByteArray pair : query.split('&')) {
        if (!pair.startsWith("q="))
            continue;
        // The plus signs must go before the percent-decoding. For "1+1" sent as "1%2B1" nothing is
        // replaced and the decoding gives "1+1"; in the other order that plus would turn into a
        // space.
        pair = pair.mid(2).replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(pair));
    }
    // A marker rather than an empty string, so that a missing "q" cannot pass for the empty
    // prompt.
    return QStringLiteral("<no q>");
}

TaskBrief briefTitled(const QString& title, const QString& prompt)
{
    TaskBrief brief;
    brief.title = title;
    brief.prompt = prompt;
    return brief;
}

} // namespace

// The brief panel's texts, its export file and the web chat's address.
class TestBriefLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void subtitle_data()
    {
        // The owner travels as an int because the table's columns need a type known to Qt's
        // meta-type system; the test converts it back to `TaskOwner::Value`.
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("builtByAssistant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rule-built") << int(TaskOwner::claude) << false << "// claude";
        QTest::newRow("the assistant's own")
            << int(TaskOwner::claude) << true << "// claude \u00B7 built by claude";
        QTest::newRow("assist") << int(TaskOwner::assist) << false << "// assist";
        // The suffix depends on the flag alone, so it shows even for a task whose owner is not the
        // assistant.
        QTest::newRow("you, built anyway") << int(TaskOwner::you) << true << "// you \u00B7 built by claude";
    }

    void subtitle()
    {
        QFETCH(int, owner);
        QFETCH(bool, builtByAssistant);
        QFETCH(QString, expected);
        QCOMPARE(BriefLogic::subtitle(TaskOwner::Value(owner), builtByAssistant), expected);
    }

    void labels()
    {
        QCOMPARE(BriefLogic::stepLine(QStringLiteral("Claude: "), {"Research", "Draft"}),
                 QStringLiteral("Claude: Research \u00B7 Draft"));
        // With no steps the prefix stays as it is, its trailing space included.
        QCOMPARE(BriefLogic::stepLine(QStringLiteral("You: "), {}), QStringLiteral("You: "));
        // The first flag wins: while a build runs the label is the same whether or not a brief
        // exists already.
        QCOMPARE(BriefLogic::buildLabel(true, true), QStringLiteral("Building\u2026"));
        QCOMPARE(BriefLogic::buildLabel(false, true), QStringLiteral("Rebuild"));
        QCOMPARE(BriefLogic::buildLabel(false, false), QStringLiteral("Build with Claude"));
    }

    void exportFile_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("slash in the title")
            << "Plan/Q3"
            << "Help me plan.\n\nThanks"
            << "Plan-Q3.md" << QByteArray("# Plan/Q3\n\nHelp me plan.\n\nThanks");
        // Only the slash is swapped, and only in the file name. The backslash, colon and question
        // mark stay, and the heading inside the file keeps the title as typed.
        QTest::newRow("other characters kept, UTF-8")
            << "Café: a/b\\c?"
            << "Prompt é"
            << "Café: a-b\\c?.md" << QByteArray("# Caf\xc3\xa9: a/b\\c?\n\nPrompt \xc3\xa9");
    }

    void exportFile()
    {
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QCOMPARE(BriefLogic::exportFileName(title), fileName);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brief.md"));
        // An existing file longer than either row's contents is put in place first. If the export
        // overwrote without truncating, the tail of this text would follow the new contents and
        // the comparison would fail.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer export that must not show through");
        old.close();
        QVERIFY(BriefLogic::writeExport(path, briefTitled(title, prompt)));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), contents);
    }

    void exportIntoMissingFolderWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone/brief.md"));
        QVERIFY(!BriefLogic::writeExport(path, briefTitled(QStringLiteral("T"), QStringLiteral("P"))));
        QVERIFY(!QFile::exists(path));
        // The listing includes hidden entries and folders, so neither a leftover temporary file
        // nor a newly created "gone" folder would go unnoticed.
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    void webChatCarriesThePromptExactly_data()
    {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("prompt");
        // Each of these characters means something in an address or a form: plus, ampersand, hash,
        // percent, line feed, non-ASCII text and a second "?q=".
        const QString awkward = QStringLiteral("1+1 & 2 # 50% off\nnext line: café ?q=x");
        QTest::newRow("reserved characters") << "https://chat.example.org/new" << awkward;
        QTest::newRow("an existing query is replaced") << "https://chat.example.org/new?x=1&q=old" << awkward;
        QTest::newRow("empty prompt") << "https://chat.example.org/new" << QString();
    }

    void webChatCarriesThePromptExactly()
    {
        QFETCH(QString, chat);
        QFETCH(QString, prompt);
        const std::optional<QUrl> link = BriefLogic::webChatLink(QUrl(chat), prompt);
        QVERIFY(link);
        QCOMPARE(link->scheme(), QStringLiteral("https"));
        QCOMPARE(link->path(), QStringLiteral("/new"));
        QCOMPARE(formDecodedQ(*link), prompt);
        const QUrlQuery query(*link);
        // Exactly one item: the old "x=1" and "q=old" must both be gone, and an empty prompt still
        // leaves a "q" with an empty value.
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), prompt);
    }

    void webChatNeedsAnHttpsAddress_data()
    {
        QTest::addColumn<QString>("chat");
        QTest::newRow("plain http") << "http://chat.example.org/new";
        QTest::newRow("no scheme") << "chat.example.org/new";
        QTest::newRow("another scheme") << "file:///tmp/new";
        QTest::newRow("empty") << "";
        // The scheme is right here, but three slashes leave the host empty, so a check of the
        // scheme alone would let it through.
        QTest::newRow("no host") << "https:///new";
    }

    void webChatNeedsAnHttpsAddress()
    {
        QFETCH(QString, chat);
        QVERIFY(!BriefLogic::webChatLink(QUrl(chat), QStringLiteral("prompt")));
    }
};

QTEST_MAIN(TestBriefLogic)
#include "TestBriefLogic.moc"
