#pragma once

#include "export/ExportedRecord.h"

#include <filesystem>
#include <span>
#include <string>

namespace varne {

class MessageSink;

// The PDF report of exported records in `file` (replaced atomically), its header naming the
// filters and the number of records: what `varne export --format pdf` and the records window
// write. False when it cannot be saved; either way `messages` is told.
bool WritePdfExport(std::span<const ExportedRecord> records, const std::string& filterText,
                    const std::filesystem::path& file, MessageSink& messages);

} // namespace varne
