/*
 * Turns exported records into CSV text. The writer puts the header out when it is constructed, and
 * each write builds a whole row of twelve fields, each through CsvTextField, then writes it in one
 * call. WriteCsvExport streams a span through one writer. CsvTextField falls back to CsvField,
 * which quotes a field only when it needs to.
 */
#include "export/CsvExport.h"

#include "base/Utf8.h"
#include "export/ExportText.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestTimeText.h"

namespace varne {

namespace {

constexpr std::string_view kHeader =
    "fingerprint,tested_at,kind,subkind,heading,result,first_download,last_download,id,asset,"
    "notes,verdict\r\n";

} // namespace

std::string CsvField(std::string_view text) {
    // ValidUtf8 runs first, so the quoting checks see the text exactly as it will be written.
    std::string field = ValidUtf8(text);
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        return field;
    }
    std::string out = "\"";
    for (const char c : field) {
        out += c;
        // Inner quotes are doubled: a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

std::string CsvTextField(std::string_view text) {
    // A spreadsheet runs a cell that starts so as a formula: "=H01+S1-F1", a reference
    // designation, would be computed. The apostrophe makes it text.
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        std::string out = "\"'";
        for (const char c : ValidUtf8(text)) {
            out += c;
            if (c == '"') {
                out += '"';
            }
        }
        return out + '"';
    }
    return CsvField(text);
}

CsvExportWriter::CsvExportWriter(std::ostream& out) : out_(out) {
    out_ << kHeader;
}

void CsvExportWriter::write(const ExportedRecord& exported) {
    const TestRecord& r = exported.record;
    // none is the empty value for a missing time, downloads or asset.
    const std::string none;
    const std::string fields[] = {
        exported.fingerprint,
        r.testedAt ? IsoTestTime(*r.testedAt) : none,
        r.kind,
        r.subkind,
        JoinReportLines(r.heading, " "),
        JoinReportLines(r.result, " / "),
        exported.downloads.empty() ? none : exported.downloads.front(),
        exported.downloads.empty() ? none : exported.downloads.back(),
        ShortTestId(exported.fingerprint),
        exported.asset.value_or(none),
        JoinedNotes(exported.notes, " / "),
        std::string(assessment::VerdictText(exported.assessment.verdict)),
    };
    std::string row;
    for (const std::string& field : fields) {
        if (!row.empty()) {
            row += ',';
        }
        row += CsvTextField(field); // every column is text
    }
    row += "\r\n";
    // The finished row is written to the stream in a single write.
    out_.write(row.data(), static_cast<std::streamsize>(row.size()));
}

void WriteCsvExport(std::ostream& out, std::span<const ExportedRecord> records) {
    CsvExportWriter writer(out);
    for (const ExportedRecord& record : records) {
        writer.write(record);
    }
}

} // namespace varne
