#pragma once

#include "report/image/RecordTexts.h"

#include <filesystem>
#include <string>

namespace varne {

// The text report as bytes: a header, a separator, then per record its heading, date and
// result lines closed by a separator. Every line feed becomes CR LF; all other bytes (the
// two-byte degree sign included) are kept as they are.
std::string composeTextReport(const RecordTexts& texts);

// Writes the text report to `path` by the output road (a regular file replaced in one step,
// its directory created when missing; a link followed; a device or FIFO written in place; "-"
// standard output). On failure `error` names the path and the reason, and an earlier report is
// intact.
bool writeTextReport(const std::filesystem::path& path, const RecordTexts& texts,
                     std::string& error);

} // namespace varne
