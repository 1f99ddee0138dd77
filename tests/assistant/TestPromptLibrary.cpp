/*
 * Checks that a prompt is returned exactly as its file stores it, that it is read again on each
 * load, and that failures tell a missing file from an unreadable one. The tests write files into a
 * temporary folder and pass that folder to PromptLibrary::load; the last test leaves the folder
 * out to reach the default one.
 */
#include "assistant/PromptLibrary.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Prompts are looked up in a folder of the test's own, standing in for the compiled-in resources.
class TestPromptLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Opens without the Text flag, so line endings reach the disk unchanged on each platform,
    // which the byte-for-byte rows depend on. Truncate lets a second write replace a longer
    // earlier one completely.
    void writeFile(const QString& fileName, const QByteArray& bytes)
    {
        QFile file(m_folder->filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private slots:
    void initTestCase() { enterTestMode(); }
    // Runs before each test function and each data row. Replacing the pointer deletes the previous
    // folder with its files, so no row sees another's leftovers.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void returnsTheFileExactlyAsStored_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("placeholders untouched") << QByteArray("Answer {{question}} for {{name}}.\n")
                                                << QStringLiteral("Answer {{question}} for {{name}}.\n");
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("line endings and spaces kept")
            << QByteArray("  a \r\nb\r\n\n") << QStringLiteral("  a \r\nb\r\n\n");
        QTest::newRow("unicode") << QStringLiteral("Café — ‘quoted’ ✓").toUtf8()
                                 << QStringLiteral("Café — ‘quoted’ ✓");
    }

    void returnsTheFileExactlyAsStored()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        writeFile(QStringLiteral("ask_system.md"), bytes);
        // The name is passed without ".md", while the file written above has it: load() adds the
        // extension.
        QCOMPARE(PromptLibrary::load(QStringLiteral("ask_system"), m_folder->path()), text);
    }

    void readsTheFileAfreshEveryTime()
    {
        writeFile(QStringLiteral("ask_user.md"), "first");
        QCOMPARE(PromptLibrary::load(QStringLiteral("ask_user"), m_folder->path()), QStringLiteral("first"));
        // Same name, new content. A cached first result would show up here as "first".
        writeFile(QStringLiteral("ask_user.md"), "second");
        QCOMPARE(PromptLibrary::load(QStringLiteral("ask_user"), m_folder->path()), QStringLiteral("second"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PromptLibrary::PromptError::Kind>("kind");
        QTest::addColumn<QString>("description");
        using Kind = PromptLibrary::PromptError::Kind;
        QTest::newRow("no such file") << QStringLiteral("ask_other") << Kind::missing
                                      << QStringLiteral("The prompt file ask_other.md is missing.");
        // The extension is added without looking at the name, so ask_system.md is searched for as
        // ask_system.md.md and is missing even though ask_system.md exists.
        QTest::newRow("name given with its extension")
            << QStringLiteral("ask_system.md") << Kind::missing
            << QStringLiteral("The prompt file ask_system.md.md is missing.");
        QTest::newRow("not UTF-8") << QStringLiteral("latin1") << Kind::unreadable
                                   << QStringLiteral(
                                          "The prompt file latin1.md couldn’t be read as UTF-8 text.");
        // The folder is created as folder.md, so the lookup does find something under that name.
        // That makes the failure unreadable and not missing.
        QTest::newRow("a folder, not a file")
            << QStringLiteral("folder") << Kind::unreadable
            << QStringLiteral("The prompt file folder.md couldn’t be read as UTF-8 text.");
    }

    void failures()
    {
        QFETCH(QString, name);
        QFETCH(PromptLibrary::PromptError::Kind, kind);
        QFETCH(QString, description);
        writeFile(QStringLiteral("ask_system.md"), "system");
        // In UTF-8 the byte 0xE9 announces a three-byte sequence, but the file ends right after
        // it, so the content cannot be valid UTF-8.
        writeFile(QStringLiteral("latin1.md"), "Caf\xe9");
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder.md")));
        try {
            PromptLibrary::load(name, m_folder->path());
            QFAIL("the load should have failed");
        } catch (const PromptLibrary::PromptError& error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.name(), name);
            QCOMPARE(error.description(), description);
        }
    }

    void looksInTheCompiledInPromptsByDefault()
    {
        // The leading ":/" is Qt's prefix for resources compiled into the program, so this folder
        // is not on the disk.
        QCOMPARE(PromptLibrary::defaultFolder(), QStringLiteral(":/prompts"));
        QVERIFY_THROWS_EXCEPTION(PromptLibrary::PromptError,
                                 PromptLibrary::load(QStringLiteral("no_such_prompt")));
    }
};

QTEST_GUILESS_MAIN(TestPromptLibrary)
#include "TestPromptLibrary.moc"
