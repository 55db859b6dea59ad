// Any bytes imported into a throwaway SQLite record library, as varne import adds a file: the
// input is the file, and what follows a "SIDE" marker in it, its sidecar. Only a complete report
// image adds anything; whatever else the file holds is refused with a reason and leaves the
// library as it was.

#include "FuzzSupport.h"
#include "library/LibraryLocation.h"
#include "library/RecordLibrary.h"
#include "library/SavedDownload.h"
#include "report/files/DownloadSidecar.h"
#include "report/image/ReportImage.h"

#include <QSqlQuery>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace varne::fuzz {
namespace {

// Everything before the first "SIDE" is the image and everything after it is the sidecar; without
// a marker, find gives npos and substr(0, npos) takes the whole input as the image.
constexpr std::string_view kSidecarMarker = "SIDE";

// The table name is pasted into the SQL text, so only the fixed names "downloads" and "records"
// are passed here.
long long count(library::RecordLibrary& library, const char* table) {
    QSqlQuery query(library.database());
    VARNE_FUZZ_CHECK(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
    VARNE_FUZZ_CHECK(query.next());
    return query.value(0).toLongLong();
}

// Truncating matters because the same path is reused for every input, and a longer earlier image
// must not leave bytes behind.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace
} // namespace varne::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varne;
    using namespace varne::fuzz;
    // Both statics outlive a single input, so the library keeps every download added so far; the
    // checks below therefore compare counts before and after the import, not absolute counts.
    static ScratchDirectory scratch("varne-import-fuzz");
    static const auto library = [] {
        library::LibraryLocation location;
        location.file = scratch.path() / "records.sqlite";
        return std::make_unique<library::RecordLibrary>(location,
                                                        library::RecordLibrary::Access::Write);
    }();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto marker = input.find(kSidecarMarker);
    const std::string_view image = input.substr(0, marker);
    const auto file = scratch.path() / "download.bin";
    writeFile(file, image);
    // Removed first, so that a sidecar written for an earlier input is never read beside this
    // image when this input has no marker.
    std::filesystem::remove(SidecarPath(file));
    if (marker != std::string_view::npos) {
        writeFile(SidecarPath(file), input.substr(marker + kSidecarMarker.size()));
    }

    const long long downloads = count(*library, "downloads");
    const long long records = count(*library, "records");
    const library::ImportOutcome outcome =
        library::ImportSavedDownload(*library, file, std::nullopt);

    // Whether the image is taken depends on its size alone: from kLayoutSize up to
    // kLargestReportPayload, both inclusive.
    const bool reportImage =
        image.size() >= ReportImage::kLayoutSize && image.size() <= library::kLargestReportPayload;
    VARNE_FUZZ_CHECK(outcome.added.has_value() == reportImage);
    VARNE_FUZZ_CHECK(outcome.added.has_value() == outcome.refusal.empty());
    if (outcome.added) {
        VARNE_FUZZ_CHECK(outcome.added->tests <= ReportImage::kEntryCount);
        VARNE_FUZZ_CHECK(outcome.added->newTests <= outcome.added->tests);
        // An image already in the library still reports its tests but adds no download row, and
        // only newTests add record rows.
        VARNE_FUZZ_CHECK(count(*library, "downloads") ==
                         downloads + (outcome.added->alreadyAdded ? 0 : 1));
        VARNE_FUZZ_CHECK(count(*library, "records") ==
                         records + static_cast<long long>(outcome.added->newTests));
    } else {
        VARNE_FUZZ_CHECK(count(*library, "downloads") == downloads);
        VARNE_FUZZ_CHECK(count(*library, "records") == records);
    }
    return 0;
}
