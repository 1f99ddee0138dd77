#pragma once

#include <QString>

// Where a file the build puts beside the program (a module, a helper program) is found: beside the
// running program when it is there, else in `buildFolder`, where this build made it (for the tests and
// benchmarks, whose programs live elsewhere, and before there is a QCoreApplication to ask).
QString besideProgram(const QString& file, const QString& buildFolder);
