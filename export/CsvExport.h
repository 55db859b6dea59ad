#pragma once

#include "export/ExportedRecord.h"

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace varne {

// Writes records as CSV (RFC 4180, UTF-8, CRLF at the end of every row) while they come: a header
// row, then one row per record with fingerprint, tested_at (ISO 8601, empty when the test has
// no time), kind, subkind, heading (its lines joined by a blank), result (its lines joined by
// " / "), first_download, last_download, id (the short test ID), asset (its path, empty when
// the test belongs to none), notes (each "TIME USER: TEXT", joined by " / ") and verdict; every
// one of them text, guarded against spreadsheets' formulas (CsvTextField).
class CsvExportWriter {
public:
    explicit CsvExportWriter(std::ostream& out);

    void write(const ExportedRecord& record);

private:
    std::ostream& out_;
};

void WriteCsvExport(std::ostream& out, std::span<const ExportedRecord> records);

// One field as RFC 4180 writes it: quoted, its quotes doubled, when it holds a comma, a quote,
// CR or LF (or starts or ends with a blank, which some readers would trim); as it is otherwise.
std::string CsvField(std::string_view text);

// A field of text as CsvField writes it, except that one starting with "=", "+", "-", "@", a
// tab or a carriage return, which a spreadsheet would run as a formula, is quoted with an
// apostrophe before its text ("'=H01+S1-F1"), which the spreadsheet shows as text. Numbers are
// written with CsvField: a negative value stays a number.
std::string CsvTextField(std::string_view text);

} // namespace varne
