/*
 * Maps format names and file-name extensions to an ExportFormat and writes the CSV or JSON export
 * of records into one string. ExportFormatOfFile lowercases the extension and hands it, without
 * its dot, to ExportFormatNamed, so both accept the same three names.
 */
#include "export/ExportFormat.h"

#include "export/CsvExport.h"
#include "export/JsonExport.h"

#include <algorithm>
#include <sstream>

namespace varne {

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
    if (name == "csv") {
        return ExportFormat::Csv;
    }
    if (name == "json") {
        return ExportFormat::Json;
    }
    if (name == "pdf") {
        return ExportFormat::Pdf;
    }
    return std::nullopt;
}

std::optional<ExportFormat> ExportFormatOfFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.size() < 2) {
        return std::nullopt;
    }
    // Only the ASCII letters A to Z are lowered, byte by byte, which covers every accepted name
    // since all of them are plain ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return ExportFormatNamed(std::string_view(extension).substr(1));
}

std::string ExportText(ExportFormat format, std::span<const ExportedRecord> records) {
    std::ostringstream text;
    if (format == ExportFormat::Json) {
        WriteJsonExport(text, records);
    } else {
        WriteCsvExport(text, records);
    }
    return std::move(text).str();
}

} // namespace varne
