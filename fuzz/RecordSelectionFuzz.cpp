// Any arguments to the record selection of history and the exports (--since, --until, --kind,
// --new, --limit; one argument a line), against a throwaway SQLite library of three downloads:
// the demo report, tests with awkward headings (wildcards, backslashes, runs of blanks, letters
// beyond ASCII, part of them folded as libraries written before blanks were folded) and a last
// download whose time is the earliest. The options are taken or refused with a reason; taken,
// the library answers exactly what a plain filter over all its tests gives, in the same order.

#include "FuzzSupport.h"
#include "cli/CommandUsage.h"
#include "cli/LibraryAccess.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "library/SavedDownload.h"
#include "link/CheckByte.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"
#include "sim/DemoImage.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace varne::fuzz {
namespace {

using library::LibraryRecord;
using library::RecordDetail;
using library::RecordFilter;

// Slot, type and identity bytes all vary with n, so the tests differ in identity; for n = 8, slot
// is 8 and type is 1.
TestRecord awkwardTest(int n, const std::string& heading, std::optional<TestTime> time) {
    TestRecord r;
    r.slot = static_cast<std::size_t>(n % 30);
    r.type = static_cast<std::uint8_t>(n % 7);
    r.kind = "Kind";
    r.subkind = "Sub";
    r.testedAt = time;
    r.heading = heading;
    r.date = "date";
    r.result = "result";
    r.identityBytes = {0x5A, static_cast<std::uint8_t>(n)};
    return r;
}

// Each n gives its own sha256 text, so the three downloads do not share one.
library::DownloadInfo download(int n, const QDateTime& time) {
    library::DownloadInfo d;
    d.time = time;
    d.port = "/dev/ttyUSB0";
    d.sha256 = "download-" + std::to_string(n);
    return d;
}

// The library, all of its tests in the order every selection keeps, and the fingerprints of
// the tests the last download added.
struct Fixture {
    // The write handle is a local that closes at the end of the constructor, before the fuzz entry
    // opens the same file for reading.
    explicit Fixture(const std::filesystem::path& file) {
        location.file = file;
        library::RecordLibrary library(location, library::RecordLibrary::Access::Write);

        // The check byte is appended before decoding, and 7 is passed as the handshake value.
        std::vector<std::uint8_t> demo = demoReportImage();
        demo.push_back(checkByte(demo));
        const auto demoReport = DecodeReportImage(demo, 7);
        VARNE_FUZZ_CHECK(demoReport.has_value());
        // Download times are 2024, 2030 and 2001, so the last download added has the earliest
        // time.
        library.addDownload(download(1, QDateTime(QDate(2024, 5, 14), QTime(16, 0), Qt::UTC)),
                            demoReport->records);

        const std::vector<TestRecord> awkward{
            awkwardTest(1, "CT Excitation 50%_Off\\\nTest 1", TestTime{2024, 5, 1, 8, 0, 0}),
            awkwardTest(2, "Pick Up\n AC-I1", TestTime{2024, 5, 14, 23, 59, 59}),
            awkwardTest(3, "  Leading\t\tand   inner   \n  blanks  ",
                        TestTime{2099, 12, 31, 23, 0, 0}),
            awkwardTest(4,
                        "\xC3\x9C"
                        "berstrom\n\xC3\x9F"
                        "-Test",
                        std::nullopt),
            awkwardTest(5, "", TestTime{2000, 1, 1, 0, 0, 0}),
            awkwardTest(6, "a\nb\nc d  e", std::nullopt),
        };
        library.addDownload(download(2, QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC)),
                            awkward);
        // Folded as before blanks were: the case only.
        QSqlQuery old(library.database());
        // Only entries 0, 2 and 4 are rewritten (i += 2) with a case-only fold, so the selection
        // must also find headings whose stored fold keeps their blanks.
        VARNE_FUZZ_CHECK(old.prepare("UPDATE records SET heading_folded = ? WHERE heading = ?"));
        for (std::size_t i = 0; i < awkward.size(); i += 2) {
            old.bindValue(0, QString::fromStdString(awkward[i].heading).toCaseFolded());
            old.bindValue(1, QString::fromStdString(awkward[i].heading));
            VARNE_FUZZ_CHECK(old.exec());
        }

        // awkward[1] is repeated, so only the last two tests are new here; their fingerprints make
        // up addedLast, which the --new check uses.
        const std::vector<TestRecord> last{
            awkward[1],
            awkwardTest(7, "Pick Up\n AC-I2", TestTime{2024, 5, 14, 0, 0, 0}),
            awkwardTest(8, "CT Test\nExcitation Curve", std::nullopt),
        };
        library.addDownload(download(3, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), last);
        for (const TestRecord& r : {last[1], last[2]}) {
            addedLast.insert(RecordFingerprint(r.identityBytes));
        }
        all = library::SelectRecords(library, {}, RecordDetail::Summary);
        // The repeated test counts only once, hence the demo records plus six plus two.
        VARNE_FUZZ_CHECK(all.size() == demoReport->records.size() + awkward.size() + 2);
    }

    library::LibraryLocation location;
    std::vector<LibraryRecord> all;
    std::set<std::string> addedLast;
};

// This is the plain reference filter. A test with no time fails any since or until bound; the kind
// matches as a substring of the folded heading, and a kind that folds to empty matches every test.
bool selected(const Fixture& fixture, const RecordFilter& filter, const LibraryRecord& item) {
    const TestRecord& r = item.record;
    const auto day = [&r] { return QDate(r.testedAt->year, r.testedAt->month, r.testedAt->day); };
    if (filter.since && (!r.testedAt || day() < *filter.since)) {
        return false;
    }
    if (filter.until && (!r.testedAt || day() > *filter.until)) {
        return false;
    }
    if (const std::string kind = library::FoldHeading(filter.kind);
        !kind.empty() && library::FoldHeading(r.heading).find(kind) == std::string::npos) {
        return false;
    }
    return !filter.onlyNew || fixture.addedLast.contains(item.fingerprint);
}

// Fingerprints are compared in order, so a different ordering from the library fails just as a
// different set would.
std::vector<std::string> fingerprints(const std::vector<LibraryRecord>& records) {
    std::vector<std::string> out;
    for (const LibraryRecord& r : records) {
        out.push_back(r.fingerprint);
    }
    return out;
}

} // namespace
} // namespace varne::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varne;
    using namespace varne::fuzz;
    // Qt keeps a reference to argc, so it is static like argv; the application object is needed
    // for Qt's SQL drivers.
    static int argc = 1;
    static char name[] = "record_selection_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static ScratchDirectory scratch("varne-selection-fuzz");
    // Built once for all inputs; the read-only library opens only after the fixture's write handle
    // has closed.
    static const Fixture fixture(scratch.path() / "records.sqlite");
    static library::RecordLibrary library(fixture.location, library::RecordLibrary::Access::Read);

    // QCommandLineParser skips the first element as the program name.
    QStringList arguments{QStringLiteral("varne history")};
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Each input line is one argument; an empty input still gives one empty argument.
    arguments += text.split('\n');
    QCommandLineParser parser;
    const cli::RecordFilterOptions options;
    cli::CommandUsage usage("varne history");
    options.addTo(usage, parser);
    if (!parser.parse(arguments)) {
        VARNE_FUZZ_CHECK(!parser.errorText().isEmpty());
        return 0;
    }
    QString problem;
    const auto filter = options.read(parser, problem);
    if (!filter) {
        VARNE_FUZZ_CHECK(!problem.isEmpty());
        return 0;
    }
    // Accepted options must never give since after until or a limit of zero.
    VARNE_FUZZ_CHECK(!filter->since || !filter->until || *filter->since <= *filter->until);
    VARNE_FUZZ_CHECK(!filter->limit || *filter->limit > 0);

    std::vector<std::string> expected;
    for (const LibraryRecord& item : fixture.all) {
        // The limit is checked before each item, so the loop stops once limit matches are in hand;
        // for a limit of 2, the third match is never added.
        if (filter->limit && expected.size() == *filter->limit) {
            break;
        }
        if (selected(fixture, *filter, item)) {
            expected.push_back(item.fingerprint);
        }
    }
    // A library error from either query counts as a failed check instead of escaping the fuzzer.
    try {
        VARNE_FUZZ_CHECK(fingerprints(library::SelectRecords(library, *filter,
                                                             RecordDetail::Summary)) == expected);
        const auto full = library::SelectRecords(library, *filter, RecordDetail::Full);
        VARNE_FUZZ_CHECK(fingerprints(full) == expected);
        for (const LibraryRecord& item : full) {
            // With full detail, each record lists the downloads it came in, and every test here
            // came in at least one.
            VARNE_FUZZ_CHECK(!item.downloads.empty());
        }
    } catch (const library::LibraryError& e) {
        checkFailed(e.what(), __FILE__, __LINE__);
    }
    return 0;
}
