#pragma once

#include <QString>

namespace varne::bench {

// The synthetic library of a busy team: 1,000,000 tests (one every ten minutes from 2014 on, a
// mix of kinds), written in one transaction. Needs a QCoreApplication. False, telling why on
// standard error, when it could not be written.
bool BuildMillionTestLibrary(const QString& file);

} // namespace varne::bench
