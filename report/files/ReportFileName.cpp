/*
 * Builds timestamped report names and writes a report under the first of them that no file holds
 * yet. writeNewReportFile and writeNewReportFileBy differ only in the callback they hand to
 * writeNewReport. writeNewReport tries numbers 1, 2, 3 ... with the same time and stops on the
 * first Written or Failed result. The callback writes into the caller's `error`, so a failed write
 * reaches the caller with its own message.
 */
#include "report/files/ReportFileName.h"

#include "report/files/OutputFile.h"

#include <ctime>
#include <functional>

namespace varne {

namespace {

// Reports written within the same second take the numbers 2, 3 ...; this many are tried.
constexpr int kMostReportsInOneSecond = 10000;

} // namespace

std::filesystem::path ReportFileName(const std::filesystem::path& directory,
                                     std::chrono::system_clock::time_point now,
                                     const std::string& extension, int number) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    // The reentrant conversions fill `local` without a shared static buffer; the two platforms
    // take their arguments in opposite order.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // For a four-digit year the stamp is 15 characters, well within the buffer.
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    std::string name = std::string("Varne_Report_") + stamp;
    // Numbers below 2 add nothing, so the first try has the plain name; number 3 gives
    // Varne_Report_<stamp>_3 followed by the extension, which must bring its own dot.
    if (number >= 2) {
        name += "_" + std::to_string(number);
    }
    return directory / (name + extension);
}

namespace {

std::optional<std::filesystem::path>
writeNewReport(const std::filesystem::path& directory, std::chrono::system_clock::time_point now,
               const std::string& extension,
               const std::function<NewFileResult(const std::filesystem::path&)>& write,
               std::string& error) {
    // A folder that cannot be made is told by the write of the report's file, with its name.
    std::string ignored;
    MakeOwnOutputFolder(directory, ignored);
    // `now` is the same on every try, so the stamp never moves to a later second while names are
    // tried.
    for (int number = 1; number <= kMostReportsInOneSecond; ++number) {
        const auto candidate = ReportFileName(directory, now, extension, number);
        switch (write(candidate)) {
        case NewFileResult::Written:
            return candidate;
        case NewFileResult::Failed:
            return std::nullopt;
        case NewFileResult::Taken:
            break;
        }
    }
    error = "cannot write a report in " + directory.string() + ": " +
            std::to_string(kMostReportsInOneSecond) + " reports of this second are there";
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> writeNewReportFile(const std::filesystem::path& directory,
                                                        std::chrono::system_clock::time_point now,
                                                        const std::string& extension,
                                                        std::span<const char> bytes,
                                                        std::string& error) {
    // The lambda holds `bytes` and `error` by reference; it is only called before writeNewReport
    // returns.
    return writeNewReport(
        directory, now, extension,
        [&](const std::filesystem::path& name) { return writeNewFile(name, bytes, error); }, error);
}

std::optional<std::filesystem::path> writeNewReportFileBy(const std::filesystem::path& directory,
                                                          std::chrono::system_clock::time_point now,
                                                          const std::string& extension,
                                                          const OutputWriter& writer,
                                                          std::string& error) {
    return writeNewReport(
        directory, now, extension,
        [&](const std::filesystem::path& name) { return writeNewFileBy(name, writer, error); },
        error);
}

} // namespace varne
