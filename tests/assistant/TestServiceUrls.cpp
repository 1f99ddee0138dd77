/*
 * Checks how the service addresses are resolved and how request paths are joined to them. One
 * table takes each variable through unset, blank and set; the other hands pairs of base and path
 * to ServiceUrls::endpoint. The environment belongs to the whole process, so a row unsets its
 * variable before the first comparison and again after the last one.
 */
#include "assistant/ServiceUrls.h"
#include "tests/support/TestSupport.h"

#include <BuildInfo.h>
#include <QTest>

class TestServiceUrls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void environmentOverridesTheBuildSetting_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("builtIn");
        QTest::newRow("account server") << QByteArray("QUORVEL_SERVER_URL") << QString(BuildInfo::serverUrl);
        QTest::newRow("assistant") << QByteArray("QUORVEL_ASSISTANT_URL") << QString(BuildInfo::assistantUrl);
        QTest::newRow("updates") << QByteArray("QUORVEL_UPDATE_URL") << QString(BuildInfo::updateUrl);
        QTest::newRow("web chat") << QByteArray("QUORVEL_WEBCHAT_URL") << QString(BuildInfo::webChatUrl);
    }

    void environmentOverridesTheBuildSetting()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, builtIn);
        // The last return serves the updates row and also any name not tested above it, so a new
        // row needs its own branch or it is compared with the update address.
        const auto resolve = [&] {
            if (variable == "QUORVEL_SERVER_URL")
                return ServiceUrls::serverUrl();
            if (variable == "QUORVEL_ASSISTANT_URL")
                return ServiceUrls::assistantUrl();
            if (variable == "QUORVEL_WEBCHAT_URL")
                return ServiceUrls::webChatUrl();
            return ServiceUrls::updateUrl();
        };
        qunsetenv(variable);
        QCOMPARE(resolve(), QUrl(builtIn));
        // A variable holding only spaces counts as unset: the built-in address must come back, not
        // a URL made of blanks.
        qputenv(variable, "  ");
        QCOMPARE(resolve(), QUrl(builtIn));
        qputenv(variable, "http://127.0.0.1:4321");
        QCOMPARE(resolve(), QUrl("http://127.0.0.1:4321"));
        qunsetenv(variable);
    }

    void endpointAppendsToTheBasePath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare origin") << "https://api.example.org"
                                     << "/auth/refresh"
                                     << "https://api.example.org/auth/refresh";
        QTest::newRow("origin with slash") << "https://api.example.org/"
                                           << "/me"
                                           << "https://api.example.org/me";
        // The slash that ends the base and the one that starts the path become one, and "/staging"
        // survives. Plain QUrl::resolved would drop it, because "/v1/claude" is an absolute path.
        QTest::newRow("base with a path") << "http://127.0.0.1:8080/staging/"
                                          << "/v1/claude"
                                          << "http://127.0.0.1:8080/staging/v1/claude";
        QTest::newRow("relative path") << "https://updates.example.org"
                                       << "latest.json"
                                       << "https://updates.example.org/latest.json";
    }

    void endpointAppendsToTheBasePath()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(ServiceUrls::endpoint(QUrl(base), path), QUrl(expected));
    }
};

QTEST_GUILESS_MAIN(TestServiceUrls)
#include "TestServiceUrls.moc"
