#pragma once

#include "floors/FloorFigure.h"
#include "library/LibraryLocation.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

namespace varne::bench {

// How the engine's own client prints the rows of its statements.
enum class ClientFormat { List, Csv, Json };

// A library of the benchmark on one engine, and that engine's own client (sqlite3, psql).
struct BenchEngine {
    QString name;    // "SQLite", "PostgreSQL"
    QString library; // the --library argument of varne
    library::LibraryLocation location;
    bool postgres = false;
    QString sqliteFile;
    QString socketDirectory; // PostgreSQL
    QString database;        // PostgreSQL

    // The client run over `sql` (statements separated by ";") given on its standard input.
    ProcessRun client(const QByteArray& sql, ClientFormat format, bool keepOutput = false) const;
};

BenchEngine SqliteEngine(const QString& file);

// A PostgreSQL server of the benchmark's own, its data kept in `directory` (made and loaded with
// the tables of the SQLite library `source` on first use); stopped when this ends.
class BenchPostgres {
public:
    ~BenchPostgres();
    // Starts the server and loads the library when it is empty; nothing on failure (told).
    static std::unique_ptr<BenchPostgres> Start(const QString& directory, const QString& source);
    const BenchEngine& engine() const { return engine_; }

private:
    bool start(const QString& directory);
    bool load(const QString& source);
    bool copyTables(const QString& source, std::initializer_list<const char*> tables);

    QString binDirectory_;
    QString dataDirectory_;
    bool running_ = false;
    BenchEngine engine_;
};

} // namespace varne::bench
