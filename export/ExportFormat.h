#pragma once

#include "export/ExportedRecord.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varne {

// The formats an export is written in: the same files from `varne export` and the records
// window.
enum class ExportFormat { Csv, Json, Pdf };

// The format named as --format names it ("csv", "json", "pdf"); nothing for another name.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// The format a file name's extension asks for (.csv, .json, .pdf, case ignored).
std::optional<ExportFormat> ExportFormatOfFile(const std::filesystem::path& file);

// The CSV or JSON export of the records, whole (a PDF is drawn by the PDF report).
std::string ExportText(ExportFormat format, std::span<const ExportedRecord> records);

} // namespace varne
