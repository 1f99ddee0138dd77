#include "tests/support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

void enterTestMode()
{
    // Test executables run in parallel: each gets a home of its own, and QStandardPaths' test mode
    // folders (~/.qttest/...) live inside it, so no test sees another's files or a person's data.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvel-test-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
    QStandardPaths::setTestModeEnabled(true);
}

QString testOutputPath(const QString& fileName)
{
    QString folder = qEnvironmentVariable("QUORVEL_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/quorvel-test-output");
    QDir().mkpath(folder);
    return folder + "/" + fileName;
}
