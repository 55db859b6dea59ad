#pragma once

#include <QSqlDriver>
#include <QString>
#include <QVariantList>
#include <optional>

namespace varne::library {

// The statement with each ? mark (outside quoted text and names) replaced by its value, quoted
// as `driver` quotes values (as the PostgreSQL driver itself writes a prepared statement's
// values into the EXECUTE that runs it): the statement then runs in one round trip to the
// server, not three (prepare, execute, deallocate). Nothing when the marks and values do not
// pair up.
std::optional<QString> InlineValues(const QString& sql, const QVariantList& values,
                                    const QSqlDriver& driver);

} // namespace varne::library
