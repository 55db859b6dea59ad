/*
 * Runs benchmark SQL through an engine's own command-line client (sqlite3 or psql) and keeps a
 * private PostgreSQL server for the benchmark. BenchPostgres::Start first calls start, which finds
 * the newest installed server, makes a data directory the first time, starts pg_ctl with its
 * socket under the given directory, fills in engine_ and makes the benchmark database. It then
 * calls load, which relies on the engine_ fields start set: it pipes each table from sqlite3 CSV
 * into psql \copy, moves the serial sequences past the copied ids, and rebuilds the library's
 * summaries and download counts. The destructor stops the server only when start got as far as
 * running it.
 */
#include "floors/BenchEngine.h"

#include "library/AssetSummaries.h"
#include "library/DownloadCounts.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace varne::bench {

namespace {

// The database made in the server; it is also named in the library URL that varne is given.
constexpr const char* kDatabase = "varne_bench";
// The text sqlite3 writes for NULL and that \copy reads back as NULL, so that NULL stays apart
// from an empty string in the CSV.
constexpr const char* kNullText = "~NULL~";

// The newest server's binaries: /usr/lib/postgresql/<version>/bin.
QString serverBinDirectory() {
    // An empty result tells start that no server is installed; -1 lets the first directory holding
    // pg_ctl win.
    QString best;
    int bestVersion = -1;
    for (const QString& version :
         QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        // Versions are compared as numbers, so "16" beats "9", which a text comparison would not;
        // a name that is not a number counts as 0.
        if (QFile::exists(bin + QStringLiteral("/pg_ctl")) && version.toInt() > bestVersion) {
            bestVersion = version.toInt();
            best = bin;
        }
    }
    return best;
}

// Runs a server program, as the postgres user when this runs as root (the server refuses root).
bool runServerProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // As root the program runs through runuser -u postgres -- program arguments; otherwise it runs
    // directly as this user.
    if (::geteuid() == 0) {
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    // A run that goes past 600000 ms (ten minutes), crashes or exits nonzero counts as failed; the
    // merged channels put both streams in the message.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "floors_bench: %s failed: %s\n", qPrintable(program),
                     process.readAll().constData());
        return false;
    }
    return true;
}

// Not root: nothing to do, since the server then runs as this user. As root, only the path itself
// is given to postgres's uid and gid, not what lies below it. Returns false when there is no
// postgres user or chown fails.
bool handToServerUser(const QString& path) {
    if (::geteuid() != 0) {
        return true;
    }
    const passwd* user = ::getpwnam("postgres");
    return user != nullptr &&
           ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

// -X skips the psqlrc file, -q quiets notices, and ON_ERROR_STOP makes psql exit nonzero at the
// first failing statement, so RunProcess sees that failure; -h names the socket directory.
QStringList psqlArguments(const QString& socket, const QString& database) {
    return {QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"), socket,
            QStringLiteral("-U"), QStringLiteral("postgres"),
            QStringLiteral("-d"), database};
}

} // namespace

// On psql, List and Json both take the unaligned, tuples-only branch with '|' between fields; only
// Csv uses --csv.
ProcessRun BenchEngine::client(const QByteArray& sql, ClientFormat format, bool keepOutput) const {
    if (postgres) {
        QStringList arguments = psqlArguments(socketDirectory, database);
        if (format == ClientFormat::Csv) {
            arguments << QStringLiteral("--csv");
        } else {
            arguments << QStringLiteral("-A") << QStringLiteral("-t") << QStringLiteral("-F")
                      << QStringLiteral("|");
        }
        return RunProcess(QStringLiteral("psql"), arguments, sql, keepOutput);
    }
    // sqlite3 formats JSON itself; -bail stops it at the first failing statement.
    const char* mode = format == ClientFormat::Csv    ? "-csv"
                       : format == ClientFormat::Json ? "-json"
                                                      : "-list";
    return RunProcess(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-bail"), QStringLiteral("-batch"), QString::fromLatin1(mode), sqliteFile},
        sql, keepOutput);
}

// Both the varne --library argument and the parsed location are the file path; postgres stays
// false, so client uses sqlite3.
BenchEngine SqliteEngine(const QString& file) {
    BenchEngine engine;
    engine.name = QStringLiteral("SQLite");
    engine.library = file;
    engine.location.file = file.toStdString();
    engine.sqliteFile = file;
    return engine;
}

// A fast stop that waits (-w) until the server is down; it is skipped when start never reached
// pg_ctl start.
BenchPostgres::~BenchPostgres() {
    if (running_) {
        runServerProgram(binDirectory_ + QStringLiteral("/pg_ctl"),
                         {QStringLiteral("-D"), dataDirectory_, QStringLiteral("-m"),
                          QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    }
}

// When start succeeds but load fails, returning nullptr destroys server, and its destructor stops
// the server that start left running.
std::unique_ptr<BenchPostgres> BenchPostgres::Start(const QString& directory,
                                                    const QString& source) {
    std::unique_ptr<BenchPostgres> server(new BenchPostgres);
    if (!server->start(directory) || !server->load(source)) {
        return nullptr;
    }
    return server;
}

bool BenchPostgres::start(const QString& directory) {
    binDirectory_ = serverBinDirectory();
    if (binDirectory_.isEmpty()) {
        std::fprintf(stderr, "floors_bench: no PostgreSQL server in /usr/lib/postgresql\n");
        return false;
    }
    // Made absolute because the path is passed to the server programs and written into
    // postgresql.conf and the library URL.
    const QString root = QDir(directory).absolutePath();
    dataDirectory_ = root + QStringLiteral("/data");
    const QString socket = root + QStringLiteral("/socket");
    // mkpath makes root and socket together; the data directory is left for initdb to make.
    QDir().mkpath(socket);
    // root must belong to postgres so that initdb, running as that user, can make data inside it
    // and the server can write server.log there.
    if (!handToServerUser(root) || !handToServerUser(socket)) {
        std::fprintf(stderr, "floors_bench: cannot hand %s to the postgres user\n",
                     qPrintable(root));
        return false;
    }
    // PG_VERSION marks a data directory that was already initialized, so initdb and the appended
    // settings happen only on first use.
    if (!QFile::exists(dataDirectory_ + QStringLiteral("/PG_VERSION"))) {
        // trust authentication lets psql connect as postgres over the socket with no password;
        // --no-sync skips the flushes to disk.
        if (!runServerProgram(binDirectory_ + QStringLiteral("/initdb"),
                              {QStringLiteral("-D"), dataDirectory_, QStringLiteral("-U"),
                               QStringLiteral("postgres"), QStringLiteral("-A"),
                               QStringLiteral("trust"), QStringLiteral("-E"),
                               QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                               QStringLiteral("--no-sync")})) {
            return false;
        }
        QFile conf(dataDirectory_ + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append)) {
            return false;
        }
        // Appended at the end, so these settings override earlier lines for the same names; an
        // empty listen_addresses leaves only the Unix socket.
        conf.write(QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\n"
                                  "shared_buffers = 256MB\nwork_mem = 32MB\n"
                                  "max_wal_size = 4GB\nsynchronous_commit = off\n")
                       .arg(socket)
                       .toUtf8());
    }
    // The socket's directory given again on each start: the data directory may have been moved
    // since it was made (its configuration then names the old place).
    if (!runServerProgram(binDirectory_ + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), dataDirectory_, QStringLiteral("-l"),
                           root + QStringLiteral("/server.log"), QStringLiteral("-o"),
                           QStringLiteral("-k '%1'").arg(socket), QStringLiteral("-w"),
                           QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("start")})) {
        return false;
    }
    // Set only once pg_ctl start has succeeded, so the destructor stops only a server that this
    // object started.
    running_ = true;
    engine_.name = QStringLiteral("PostgreSQL");
    engine_.postgres = true;
    engine_.socketDirectory = socket;
    engine_.database = QString::fromLatin1(kDatabase);
    // The socket directory goes into the host query parameter percent-encoded, so for example
    // /b/socket becomes %2Fb%2Fsocket.
    engine_.library =
        QStringLiteral("postgresql://postgres@/%1?host=%2")
            .arg(engine_.database, QString::fromLatin1(QUrl::toPercentEncoding(socket)));
    std::string error;
    engine_.location = *library::ParseLibraryLocation(engine_.library.toStdString(), error);
    // Asks the maintenance database postgres whether the benchmark database exists; the output is
    // "1" when it does and empty otherwise.
    const ProcessRun there =
        RunProcess(QStringLiteral("psql"),
                   psqlArguments(socket, QStringLiteral("postgres")) << "-A"
                                                                     << "-t",
                   QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'")
                       .arg(engine_.database)
                       .toUtf8(),
                   true);
    if (there.output.trimmed() != "1") {
        // Made only when absent, because CREATE DATABASE fails on a name that already exists and
        // RunProcess would then end the benchmark.
        RunProcess(QStringLiteral("psql"), psqlArguments(socket, QStringLiteral("postgres")),
                   QStringLiteral("CREATE DATABASE %1").arg(engine_.database).toUtf8());
    }
    return true;
}

// Copies each table's rows as they are from the SQLite library into the same table here.
bool BenchPostgres::copyTables(const QString& source, std::initializer_list<const char*> tables) {
    // The tables are copied one at a time: for each one, sqlite3's standard output is piped
    // straight into psql's standard input.
    for (const char* table : tables) {
        QProcess reader;
        QProcess writer;
        // The pipe is set up before either process starts; the writer's own output, psql's
        // messages, is thrown away.
        reader.setStandardOutputProcess(&writer);
        writer.setStandardOutputFile(QProcess::nullDevice());
        writer.start(QStringLiteral("psql"),
                     psqlArguments(engine_.socketDirectory, engine_.database)
                         << QStringLiteral("-c")
                         << QStringLiteral("\\copy %1 FROM STDIN WITH (FORMAT csv, NULL '%2')")
                                .arg(QLatin1String(table), QLatin1String(kNullText)));
        // sqlite3 prints no header line here, which matches the \copy, since it is given no HEADER
        // option.
        reader.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-csv"), QStringLiteral("-nullvalue"),
                      QString::fromLatin1(kNullText), source,
                      QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))});
        // The reader is awaited first; when it ends, the writer reaches end of input and finishes.
        // Either failure prints both error streams and stops the load.
        const bool read = reader.waitForFinished(-1) && reader.exitCode() == 0;
        const bool written = writer.waitForFinished(-1) && writer.exitCode() == 0;
        if (!read || !written) {
            std::fprintf(stderr, "floors_bench: copying %s failed: %s%s\n", table,
                         reader.readAllStandardError().constData(),
                         writer.readAllStandardError().constData());
            return false;
        }
    }
    return true;
}

// The tables of the SQLite library copied as they are (the verdicts, checks and rules as varne
// assess left them there), with the program's own schema made by opening the library for
// writing and the summaries it keeps of the tests made from the rows copied.
bool BenchPostgres::load(const QString& source) {
    { library::RecordLibrary made(engine_.location, library::RecordLibrary::Access::Write); }
    // The count as trimmed text, such as "0" for an empty table, read through the engine's own
    // client.
    const auto countOf = [this](const char* table) {
        return engine_
            .client(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)).toUtf8(),
                    ClientFormat::List, true)
            .output.trimmed();
    };
    QByteArray sequences;
    QElapsedTimer clock;
    clock.start();
    // A records table that already has rows means the library was loaded on an earlier run, so the
    // test tables are not copied again.
    if (const QByteArray tests = countOf("records"); tests != "0") {
        std::printf("reusing the PostgreSQL library of %s tests\n", tests.constData());
    } else {
        if (!copyTables(source,
                        {"downloads", "records", "quantities", "curve_points", "download_records",
                         "assets", "assignments", "assignment_changes", "notes", "expectations"})) {
            return false;
        }
        // Copied rows keep their ids while each serial sequence still starts at 1; setval moves it
        // to MAX(id), so the next insert gets MAX(id)+1 instead of clashing.
        for (const char* table :
             {"downloads", "records", "assets", "assignment_changes", "notes", "expectations"}) {
            sequences += QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                                        "(SELECT MAX(id) FROM %1));\n")
                             .arg(QLatin1String(table))
                             .toUtf8();
        }
    }
    // Checked apart from records, so a library reused from an earlier run still gets the verdicts,
    // checks and rules if it lacks them.
    if (countOf("verdicts") == "0") {
        if (!copyTables(source, {"check_rules", "verdicts", "checks"})) {
            return false;
        }
        sequences += "SELECT setval(pg_get_serial_sequence('check_rules', 'id'), (SELECT MAX(id) "
                     "FROM check_rules));\n";
    }
    // Nothing was copied, so the rebuild and VACUUM below are skipped.
    if (sequences.isEmpty()) {
        return true;
    }
    // All the setval statements run in a single psql process.
    engine_.client(sequences, ClientFormat::List);
    {
        // Runs in one edit transaction that is committed only after both rebuilds.
        library::RecordLibrary made(engine_.location, library::RecordLibrary::Access::Write);
        library::EditTransaction edit(made);
        library::RebuildAssetSummaries(made);
        // The slots copied after their tests were counted once more by the library's triggers.
        library::RecountDownloads(made);
        edit.commit();
    }
    // Run after the transaction block above has ended, since VACUUM cannot run inside one; ANALYZE
    // gives the planner statistics on the freshly loaded tables.
    engine_.client("VACUUM ANALYZE;\n", ClientFormat::List);
    // clock.elapsed() is in milliseconds, so it is divided by 1000 to print seconds.
    std::printf("loaded the PostgreSQL library from %s in %.1f s\n", qPrintable(source),
                static_cast<double>(clock.elapsed()) / 1000);
    return true;
}

} // namespace varne::bench
