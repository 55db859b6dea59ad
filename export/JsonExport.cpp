/*
 * Writes ExportedRecords as a JSON array built by hand. appendObject writes one record's object
 * into a string using the small append helpers, and JsonExportWriter adds the array's punctuation
 * and writes each object to the stream in one call. Construction writes the opening bracket, write
 * adds objects, and finish closes the array; finished_ makes a second finish do nothing. Most
 * helpers leave the comma after a value to their caller, but appendField writes its own.
 */
#include "export/JsonExport.h"

#include "base/Utf8.h"
#include "export/ExportText.h"
#include "report/image/PrintfFormat.h"
#include "report/model/KneePoint.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestTimeText.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace varne {

namespace {

void appendString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const char c = text.front();
        // Bytes from 0x80 up are copied by TakeUtf8Sequence. The loop continues without advancing,
        // so that call must consume the sequence from text.
        if (static_cast<std::uint8_t>(c) >= 0x80) {
            TakeUtf8Sequence(text, out);
            continue;
        }
        text.remove_prefix(1);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<std::uint8_t>(c) < 0x20) {
                appendPrintf(out, "\\u%04x", static_cast<unsigned>(c));
            } else {
                out += c;
            }
            break;
        }
    }
    out += '"';
}

void appendNumber(std::string& out, double value) {
    // JSON has no NaN or infinity, so those values become null.
    out += std::isfinite(value) ? ShortestNumber(value) : std::string("null");
}

void appendKey(std::string& out, std::string_view key) {
    appendString(out, key);
    out += ':';
}

void appendField(std::string& out, std::string_view key, std::string_view text) {
    appendKey(out, key);
    appendString(out, text);
    out += ',';
}

void appendField(std::string& out, std::string_view key, int code) {
    appendKey(out, key);
    out += std::to_string(code);
    out += ',';
}

// Unlike appendField, this leaves the comma to the caller, since the value may be the last member
// of its object.
void appendOptionalNumber(std::string& out, std::string_view key,
                          const std::optional<double>& value) {
    appendKey(out, key);
    if (value) {
        appendNumber(out, *value);
    } else {
        out += "null";
    }
}

// Empty text is written as null, so an empty reason or time reads the same as a missing one.
void appendOptionalString(std::string& out, std::string_view key, std::string_view text) {
    appendKey(out, key);
    if (text.empty()) {
        out += "null";
    } else {
        appendString(out, text);
    }
}

void appendAssessment(std::string& out, const ExportedAssessment& a) {
    appendKey(out, "assessment");
    out += '{';
    appendField(out, "verdict", assessment::VerdictText(a.verdict));
    // A missing assessment time becomes empty text, and so null.
    appendOptionalString(out, "assessed_at", a.assessedAt.value_or(""));
    out += ',';
    appendKey(out, "checks");
    out += '[';
    for (std::size_t i = 0; i < a.checks.size(); ++i) {
        const assessment::Check& c = a.checks[i];
        // From the second check on, a leading comma separates each object from the one before.
        out += i == 0 ? "{" : ",{";
        appendField(out, "quantity", c.quantity);
        appendField(out, "unit", c.unit);
        // Pointers into the check let one loop write the seven optional numbers in a fixed key
        // order. Each is followed by a comma because verdict and reason still follow.
        const std::pair<std::string_view, const std::optional<double>*> numbers[] = {
            {"measured", &c.measured},
            {"nominal", &c.nominal},
            {"tolerance", &c.tolerance},
            {"low", &c.low},
            {"high", &c.high},
            {"min", &c.min},
            {"max", &c.max}};
        for (const auto& [key, value] : numbers) {
            appendOptionalNumber(out, key, *value);
            out += ',';
        }
        appendField(out, "verdict", assessment::VerdictText(c.verdict));
        appendOptionalString(out, "reason", c.reason);
        out += '}';
    }
    out += "]}";
}

void appendObject(std::string& out, const ExportedRecord& exported) {
    const TestRecord& r = exported.record;
    out += '{';
    // The id and the fingerprint come from the same fingerprint; the id is its short form.
    appendField(out, "id", ShortTestId(exported.fingerprint));
    appendField(out, "fingerprint", exported.fingerprint);
    appendField(out, "type", r.type);
    appendField(out, "subtype", r.subtype);
    appendField(out, "option", r.option);
    appendField(out, "kind", r.kind);
    appendField(out, "subkind", r.subkind);
    appendKey(out, "tested_at");
    // An undated test keeps the key, with null as its value.
    if (r.testedAt) {
        appendString(out, IsoTestTime(*r.testedAt));
    } else {
        out += "null";
    }
    out += ',';
    appendField(out, "heading", r.heading);
    appendField(out, "date", r.date);
    appendField(out, "result", r.result);

    appendKey(out, "quantities");
    out += '[';
    for (std::size_t q = 0; q < r.quantities.size(); ++q) {
        out += q == 0 ? "{" : ",{";
        appendField(out, "name", r.quantities[q].name);
        appendKey(out, "value");
        appendNumber(out, r.quantities[q].value);
        out += ',';
        appendKey(out, "unit");
        appendString(out, r.quantities[q].unit);
        out += '}';
    }
    out += "],";

    appendKey(out, "curve");
    out += '[';
    for (std::size_t p = 0; p < r.curve.size(); ++p) {
        out += p == 0 ? "{" : ",{";
        appendKey(out, "current_a");
        // The cast to double lets ShortestNumber print a value that a float holds exactly with the
        // float's shorter digits.
        appendNumber(out, static_cast<double>(r.curve[p].current));
        out += ',';
        appendKey(out, "voltage_v");
        appendNumber(out, static_cast<double>(r.curve[p].voltage));
        out += '}';
    }
    out += "],";

    appendKey(out, "knee_point");
    // The knee point is computed from the curve at every export. When FindKneePoint finds none,
    // the key is still written with null.
    if (const auto knee = FindKneePoint(r.curve)) {
        out += '{';
        appendKey(out, "voltage_v");
        appendNumber(out, knee->voltage);
        out += ',';
        appendKey(out, "current_a");
        appendNumber(out, knee->current);
        out += "},";
    } else {
        out += "null,";
    }

    appendKey(out, "downloads");
    out += '[';
    for (std::size_t d = 0; d < exported.downloads.size(); ++d) {
        if (d != 0) {
            out += ',';
        }
        appendString(out, exported.downloads[d]);
    }
    out += "],";

    appendKey(out, "asset");
    if (exported.asset) {
        appendString(out, *exported.asset);
    } else {
        out += "null";
    }
    out += ',';
    appendKey(out, "notes");
    out += '[';
    for (std::size_t n = 0; n < exported.notes.size(); ++n) {
        out += n == 0 ? "{" : ",{";
        appendField(out, "time", exported.notes[n].time);
        appendField(out, "user", exported.notes[n].user);
        appendKey(out, "text");
        appendString(out, exported.notes[n].text);
        out += '}';
    }
    out += "],";
    // The assessment is the last member, so its closing brace is followed directly by the object's
    // own.
    appendAssessment(out, exported.assessment);
    out += '}';
}

} // namespace

JsonExportWriter::JsonExportWriter(std::ostream& out) : out_(out) {
    out_ << '[';
}

void JsonExportWriter::write(const ExportedRecord& record) {
    std::string line;
    // Each object is built in a local string and written with one write call, so the stream only
    // ever receives whole objects. The reserved 1024 bytes are only the string's initial capacity.
    line.reserve(1024);
    // The newline before each object puts one object on each line. From the second object on, a
    // comma first ends the previous line.
    line += first_ ? "\n" : ",\n";
    first_ = false;
    appendObject(line, record);
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void JsonExportWriter::finish() {
    if (!finished_) {
        // An empty array closes as "[]" on the opening line. Otherwise the last object's line is
        // ended before the closing bracket.
        out_ << (first_ ? "]\n" : "\n]\n");
        finished_ = true;
    }
}

void WriteJsonExport(std::ostream& out, std::span<const ExportedRecord> records) {
    // This is the whole-span form of the writer: construct it, write each record in order, then
    // finish.
    JsonExportWriter writer(out);
    for (const ExportedRecord& record : records) {
        writer.write(record);
    }
    writer.finish();
}

} // namespace varne
