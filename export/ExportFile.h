#pragma once

#include "export/ExportedRecord.h"
#include "library/RecordSelection.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varne {

class MessageSink;

// The formats an export is written in: the same files from `varne export` and the records
// window.
enum class ExportFormat { Csv, Json, Pdf };

// The format named as --format names it ("csv", "json", "pdf"); nothing for another name.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// The format a file name's extension asks for (.csv, .json, .pdf, case ignored).
std::optional<ExportFormat> ExportFormatOfFile(const std::filesystem::path& file);

// The filters of a selection as the options that give it, as a PDF export's header names them:
// "--since 2026-11-01 --kind CT --search relay --limit 10 --new"; empty when there are none.
std::string ExportFilterText(const library::RecordFilter& filter);

// The CSV or JSON export of the records, whole.
std::string ExportText(ExportFormat format, std::span<const ExportedRecord> records);

// The PDF report of the records in `file` (replaced atomically), its header naming the filters
// and the number of records. False when it cannot be saved; either way `messages` is told.
bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages);

} // namespace varne
