#pragma once

#include "report/files/OutputFile.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace varne {

// Varne_Report_YYYYMMDD_HHMMSS<extension> in `directory`, the time in local time; for a
// `number` of 2 or more, Varne_Report_YYYYMMDD_HHMMSS_<number><extension>.
std::filesystem::path ReportFileName(const std::filesystem::path& directory,
                                     std::chrono::system_clock::time_point now,
                                     const std::string& extension, int number = 1);

// Writes `bytes` as a new report in `directory` under the first of ReportFileName's names that
// nothing holds: the name is claimed as the complete file is put there, so that a report of
// another program written in the same second is never replaced, and both are kept. The path
// written, or nothing with `error` set.
std::optional<std::filesystem::path> writeNewReportFile(const std::filesystem::path& directory,
                                                        std::chrono::system_clock::time_point now,
                                                        const std::string& extension,
                                                        std::span<const char> bytes,
                                                        std::string& error);
// The same for bytes made as they are written (OutputWriter).
std::optional<std::filesystem::path> writeNewReportFileBy(const std::filesystem::path& directory,
                                                          std::chrono::system_clock::time_point now,
                                                          const std::string& extension,
                                                          const OutputWriter& writer,
                                                          std::string& error);

} // namespace varne
