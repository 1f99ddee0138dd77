#pragma once

#include <QString>

// Call first in every test's initTestCase (QUORVEL_TEST_MAIN does it): puts QStandardPaths in test
// mode so that preferences, the journal and the keychain fallbacks never touch a person's data.
void enterTestMode();

// Folder under the build tree where tests write images for people to look at.
QString testOutputPath(const QString& fileName);
