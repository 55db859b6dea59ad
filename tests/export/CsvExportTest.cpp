/*
 * Checks the CSV writer: how a single field is quoted, how text cells that a spreadsheet would run
 * are guarded, the full export of the decoded demo records, and the one-line history text. readCsv
 * is a small reader that the tests parse the output back with. Each case therefore checks both the
 * exact text written and what a reader gets out of it. The demo report image is decoded with
 * DecodeTestRecords and wrapped into ExportedRecords, and each test then sets fingerprints,
 * downloads, assets, notes and verdicts on them as it needs.
 */
#include "export/CsvExport.h"

#include "export/HistoryLine.h"
#include "report/image/ReportImage.h"
#include "report/model/TestRecordDecoder.h"
#include "sim/DemoImage.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace varne {
namespace {

// Reads RFC 4180 text back into rows of fields (CRLF row ends, quotes doubled inside quotes).
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
    // Starts with one row of one empty field, so the first character always has a field to go to.
    // Each CRLF likewise opens a new row of one empty field.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = rows.back().back();
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote: the second one is skipped by
            // ++i. A lone quote ends the quoting, and a comma or line break stays text.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.emplace_back(1);
            ++i;
        } else {
            field += c;
        }
    }
    // For example "x,a,y\r\n" gives {{x,a,y},{""}}, and pop_back leaves the one real row. Every
    // input the tests pass ends in CRLF.
    rows.pop_back(); // after the last CRLF
    return rows;
}

TEST(CsvExport, FieldQuoting) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Quotes are added for a comma, a quote, CR, LF, or a leading or trailing blank, and inner
    // quotes are doubled. Double blanks inside the text and a degree sign pass unquoted. The
    // invalid byte \xA1 comes out as U+FFFD.
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"", ""},
        {"Pick up:  1.002A / Ratio:  0.951", "Pick up:  1.002A / Ratio:  0.951"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"crlf\r\n", "\"crlf\r\n\""},
        {" AC-I1", "\" AC-I1\""},
        {" Udc ", "\" Udc \""},
        {"9.8\u00B0", "9.8\u00B0"},
        {"bad \xA1 byte", "bad \uFFFD byte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvField(c.in), c.out) << c.in;
        // A reader gets the text back, as valid UTF-8.
        const auto rows = readCsv("x," + CsvField(c.in) + ",y\r\n");
        ASSERT_EQ(rows.size(), 1U);
        // The reader gets back what was written, so the invalid-byte case is compared with its
        // replacement character rather than its input.
        const std::string back = c.in == "bad \xA1 byte" ? "bad \uFFFD byte" : c.in;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"x", back, "y"}));
    }
}

// A spreadsheet runs a cell that starts with =, +, -, @, a tab or a carriage return as a
// formula: such a text cell gets an apostrophe before its text; numbers stay numbers.
TEST(CsvExport, TextCellsThatASpreadsheetWouldRunAreGuarded) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Only the first character counts: "North/=H01" and "Plant 1-2" pass as they are. A guarded
    // cell is always quoted, so its apostrophe sits inside the quotes, and the quotes within it
    // are doubled as usual.
    const std::vector<Case> cases{
        {"=H01+S1-F1", "\"'=H01+S1-F1\""},
        {"+S1", "\"'+S1\""},
        {"-F1", "\"'-F1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tTab", "\"'\tTab\""},
        {"\rCR", "\"'\rCR\""},
        {"=\"quoted\",x", "\"'=\"\"quoted\"\",x\""},
        {"North/=H01", "North/=H01"},
        {"Plant 1-2", "Plant 1-2"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvTextField(c.in), c.out) << c.in;
        const auto rows = readCsv("x," + CsvTextField(c.in) + ",y\r\n");
        ASSERT_EQ(rows.size(), 1U);
        // A reader sees the apostrophe followed by the original text for each guarded case. The
        // unguarded cases, where out equals in, come back unchanged.
        const std::string shown = c.in == c.out || c.in.empty() ? c.in : "'" + c.in;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"x", shown, "y"}));
    }
    // CsvField does not guard a leading minus, so numbers written through it stay numeric in a
    // spreadsheet.
    EXPECT_EQ(CsvField("-1.5"), "-1.5") << "a number stays a number";

    // The asset column of WriteCsvExport is expected to go through the guard, even though the
    // fingerprint is an ordinary one.
    std::vector<ExportedRecord> records(1);
    records[0].fingerprint = "0123456789abcdef";
    records[0].asset = "=H01+S1-F1";
    std::ostringstream out;
    WriteCsvExport(out, records);
    EXPECT_NE(out.str().find(",\"'=H01+S1-F1\","), std::string::npos) << out.str();
}

TEST(CsvExport, DemoRowsWithHeaderAndCrLf) {
    const std::vector<std::uint8_t> image = demoReportImage();
    std::vector<ExportedRecord> records;
    for (TestRecord& r : DecodeTestRecords(ReportImage(image), 7)) {
        // Fingerprints are fp0, fp1 and so on, and every record gets three downloads. The expected
        // fp0 row shows first_download and last_download taken from the first and last entries.
        records.push_back({std::move(r),
                           "fp" + std::to_string(records.size()),
                           {"2024-05-14T15:00:00", "2024-05-20T09:00:00", "2024-06-01T10:00:00"}});
    }
    // With one download, first and last are the same; with none, both are empty. Record k is
    // rows[k + 1], since rows[0] is the header.
    records[1].downloads = {"2024-05-14T15:00:00"};
    records[2].downloads.clear();
    records[3].record.testedAt.reset();
    // The id column holds the fingerprint's first 10 characters. The asset with a comma and
    // quotes, and the notes joined as "time user: text" with " / ", must survive quoting.
    records[5].fingerprint = "0123456789abcdef";
    records[5].asset = "North, Bay 3/Relay \"A\"";
    records[5].notes = {{"2026-12-02T10:00:00Z", "alice", "Relay replaced"},
                        {"2026-12-03T08:00:00Z", "bob", "Checked, fine"}};
    records[5].assessment.verdict = assessment::Verdict::Fail;
    records[6].assessment.verdict = assessment::Verdict::Pass;

    std::ostringstream out;
    WriteCsvExport(out, records);
    const std::string csv = out.str();
    EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2),
              "fingerprint,tested_at,kind,subkind,heading,result,first_download,last_download,"
              "id,asset,notes,verdict\r\n");
    EXPECT_NE(csv.find("\r\nfp0,2024-05-14T08:14:05,Pick Up,\" AC-I1\",Pick Up AC-I1,"
                       "Pick up:  1.002A / Drop off:  0.953A / Ratio:  0.951,"
                       "2024-05-14T15:00:00,2024-06-01T10:00:00,fp0,,,not assessed\r\n"),
              std::string::npos);

    const auto rows = readCsv(csv);
    // 30 rows are the header plus the 29 demo records. Every row has 12 fields, even the one whose
    // asset and notes contain commas.
    ASSERT_EQ(rows.size(), 30U);
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 12U);
    }
    EXPECT_EQ(rows[6][8], "0123456789") << "the short ID: the fingerprint's first 10 digits";
    EXPECT_EQ(rows[6][9], "North, Bay 3/Relay \"A\"");
    EXPECT_EQ(rows[6][10], "2026-12-02T10:00:00Z alice: Relay replaced / "
                           "2026-12-03T08:00:00Z bob: Checked, fine");
    EXPECT_EQ(rows[6][11], "fail");
    EXPECT_EQ(rows[7][11], "pass");
    EXPECT_EQ(rows[8][11], "not assessed");
    EXPECT_EQ(rows[2][6], "2024-05-14T15:00:00");
    EXPECT_EQ(rows[2][7], "2024-05-14T15:00:00");
    EXPECT_EQ(rows[3][6], "");
    EXPECT_EQ(rows[3][7], "");
    EXPECT_EQ(rows[4][1], "") << "a test without a time";
    // rows[21] is record 20; the degree sign goes through unquoted and unchanged.
    EXPECT_EQ(rows[21][4], "Advanced Synchronizing");
    EXPECT_EQ(rows[21][5], "Trip U1:  57.32V / U2:  56.10V / Delta Angl:  9.8\u00B0");
    // Result lines are joined with " / " while the blanks inside each line are kept, so a
    // multi-line curve result fits in one cell.
    EXPECT_EQ(rows[18][5], "0.005A/20.100V   0.010A/45.300V / 0.020A/82.600V   0.040A/121.800V / "
                           "0.080A/148.900V   0.150A/163.200V / 0.300A/172.500V   0.600A/178.900V");
    EXPECT_EQ(rows[25][4], "Auto Test Linear Ramp AC-I1");
    EXPECT_EQ(rows[27][5], "") << "Auto Test Shot";

    std::ostringstream empty;
    // With no records, the header line is still written, so a reader gets one row.
    WriteCsvExport(empty, {});
    EXPECT_EQ(readCsv(empty.str()).size(), 1U);
}

// HistoryLine joins the date text, the heading and the result with " | ". Record 26 has an empty
// result and gets no third part. An impossible date text is shown as it stands.
TEST(HistoryLine, TimeHeadingAndResultOnOneLine) {
    const std::vector<std::uint8_t> image = demoReportImage();
    const std::vector<TestRecord> records = DecodeTestRecords(ReportImage(image), 7);
    EXPECT_EQ(HistoryLine(records.at(0)), "2024-05-14 08:14:05 | Pick Up AC-I1 | Pick up:  1.002A "
                                          "/ Drop off:  0.953A / Ratio:  0.951");
    EXPECT_EQ(HistoryLine(records.at(22)), "2024-05-14 13:05:27 | Advanced Recloseing | "
                                           "Time:  0.305s / Pulse:  0.102s / AccTrip:  0.041s");
    EXPECT_EQ(HistoryLine(records.at(26)), "2024-05-14 14:19:08 | Auto Test Shot AC-I2");
    EXPECT_EQ(HistoryLine(records.at(20)),
              "2024-05-14 11:28:36 | Advanced Synchronizing | "
              "Trip U1:  57.32V / U2:  56.10V / Delta Angl:  9.8\u00B0");

    TestRecord undated;
    undated.date = "2024-18-00 08:00:00";
    undated.heading = "Unknown Test";
    EXPECT_EQ(HistoryLine(undated), "2024-18-00 08:00:00 | Unknown Test");
}

} // namespace
} // namespace varne
