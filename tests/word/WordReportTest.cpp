/*
 * Drives CWordReport end to end against the shipped template and small fixture packages. Each test
 * sets a template path, calls OpenDocument, fills bookmarks with FillLabel and saves with
 * ShowDocument. It then reads the saved .docx back with the DocxFiles helpers and checks the main
 * document XML, the other zip parts, the file names and the recorded messages. The fixture owns a
 * temporary directory and a RecordingMessageSink. Its options() pin the clock to fixedTime so
 * every timestamped name is predictable, and FakeOpener records which paths the report asks to
 * open.
 */
#include "report/word/WordReport.h"

#include "DocxFiles.h"
#include "base/ConfigFiles.h"
#include "report/desktop/DocumentOpener.h"
#include "support/RecordingMessageSink.h"

#include <barrier>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace varne {
namespace {

namespace fs = std::filesystem;
using test::RecordedMessage;

// Records each document it is asked to open, in call order, and answers every call with the
// outcome given at construction, so a test can check both what the report opened and how it reacts
// to that outcome.
class FakeOpener : public DocumentOpener {
public:
    explicit FakeOpener(OpenOutcome outcome) : outcome_(outcome) {}
    OpenOutcome Open(const fs::path& document) override {
        opened.push_back(document);
        return outcome_;
    }
    // Paths passed to Open, in call order; it stays empty when the report never asks to open
    // anything, as after a failed save.
    std::vector<fs::path> opened;

private:
    OpenOutcome outcome_;
};

// 2021-03-09 14:07:30 local time.
std::chrono::system_clock::time_point fixedTime() {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from zero; tm_isdst = -1 leaves daylight saving to
    // mktime, so the result is that wall-clock time in whatever zone the tests run in, which is
    // what the timestamp in savedName expects.
    local.tm_year = 121;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// gtest builds a fresh fixture for each test, so every test gets its own temporary directory and
// its own message recorder.
class WordReportTest : public ::testing::Test {
protected:
    // Timestamped output goes to a Varne_Report folder inside the temporary directory; with the
    // clock pinned, every save in one test falls in the same second, which the name-collision
    // tests rely on.
    WordReportOptions options(DocumentOpener* opener = nullptr) const {
        WordReportOptions result;
        result.outputDirectory = directory_.path() / "Varne_Report";
        result.clock = fixedTime;
        result.opener = opener;
        return result;
    }

    // Path of a timestamped save: "" for the first save in that second, then "_2", "_3" for later
    // ones, as ReportsSavedInTheSameSecondGetNamesOfTheirOwn shows.
    fs::path savedName(const std::string& suffix = "") const {
        return directory_.path() / "Varne_Report" /
               ("Varne_Report_20210309_140730" + suffix + ".docx");
    }

    // A package like the shipped template whose main part is `documentXml`.
    fs::path fixtureTemplate(const std::string& documentXml) const {
        // Starting from every entry of the shipped template means only word/document.xml differs;
        // each call overwrites the same fixture.docx.
        auto entries = test::ReadZipEntries(test::ShippedTemplate());
        entries["word/document.xml"] = documentXml;
        const auto path = directory_.path() / "fixture.docx";
        test::WriteZip(path, entries);
        return path;
    }

    test::TemporaryDirectory directory_;
    test::RecordingMessageSink messages_;
};

// Record k's three values: a heading with an embedded newline, a date whose seconds are 10 + k,
// and a two-line result ending in a newline that contains the byte pair asWordText turns into
// U+00B0.
std::string recordHeading(int k) {
    return "Pick Up\n AC-I" + std::to_string(k);
}
std::string recordDate(int k) {
    return "2021-03-09 14:07:" + std::to_string(10 + k);
}
std::string recordResult(int k) {
    return "Angle: " + std::to_string(k) + ".0\xA1\xE3\nTrip time: 0.02s\n";
}
// Expected Word form of a result: each occurrence of the byte pair becomes U+00B0 in UTF-8; the
// search restarts at the front after each replacement.
std::string asWordText(std::string text) {
    for (auto at = text.find("\xA1\xE3"); at != std::string::npos; at = text.find("\xA1\xE3")) {
        text.replace(at, 2, "\u00B0");
    }
    return text;
}

TEST_F(WordReportTest, FillsEveryBookmarkOfTheShippedTemplateNamedByTheShippedLabels) {
    Configuration config;
    // Reads the label files from the source tree's res folder; any recorded message would mean the
    // labels used below are not the shipped ones.
    ReadConfigFiles(BuildPaths(test::SourceDirectory() / "res"), config, messages_);
    ASSERT_TRUE(messages_.messages.empty());

    CWordReport report(messages_, options());
    report.SetTemplatePath(test::ShippedTemplate());
    ASSERT_EQ(report.OpenDocument(), 1);
    // m_strLabel holds three labels per record (heading, date, result), so label 3k belongs to
    // record k; for k = 2 labels 6, 7 and 8 are used, which the checks below expect to name
    // Heading3, Date3 and Result3.
    for (int k = 0; k < 30; ++k) {
        const auto i = static_cast<std::size_t>(3 * k);
        report.FillLabel(config.m_strLabel[i], recordHeading(k));
        report.FillLabel(config.m_strLabel[i + 1], recordDate(k));
        report.FillLabel(config.m_strLabel[i + 2], recordResult(k));
    }
    // No opener is set in options(), so the save notice is the only message expected.
    report.ShowDocument();

    EXPECT_EQ(report.savedPath(), savedName());
    EXPECT_EQ(messages_.messages,
              (std::vector<RecordedMessage>{{"Save Success!!!",
                                             "Word report saved as " + savedName().string(),
                                             MessageKind::Information}}));
    pugi::xml_document document;
    ASSERT_TRUE(test::LoadDocumentXml(savedName(), document));
    // Bookmark numbers start at 1 while k starts at 0, so record k lands in Heading{k+1},
    // Date{k+1} and Result{k+1}.
    for (int k = 0; k < 30; ++k) {
        const auto n = std::to_string(k + 1);
        const std::vector<std::pair<std::string, std::string>> fields = {
            {"Heading" + n, recordHeading(k)},
            {"Date" + n, recordDate(k)},
            {"Result" + n, asWordText(recordResult(k))},
        };
        for (const auto& [bookmark, text] : fields) {
            const auto paragraph = test::BookmarkParagraph(document, bookmark);
            ASSERT_TRUE(paragraph) << bookmark;
            // The expected text keeps its newlines, even though, as checked below, no w:t may
            // contain one.
            EXPECT_EQ(test::ParagraphText(paragraph), text) << bookmark;
            // The text sits inside the bookmark, and the cell keeps its paragraph style.
            const auto start = paragraph.child("w:bookmarkStart");
            // Exactly one run sits between bookmarkStart and bookmarkEnd: the whole value is a
            // single run inside the bookmark.
            EXPECT_STREQ(start.next_sibling().name(), "w:r") << bookmark;
            EXPECT_STREQ(start.next_sibling().next_sibling().name(), "w:bookmarkEnd") << bookmark;
            EXPECT_STREQ(paragraph.child("w:pPr").child("w:pStyle").attribute("w:val").value(),
                         "TableText");
            // Each text node must hold no newline and carry xml:space="preserve", so the value's
            // leading, trailing and repeated spaces survive.
            for (const auto t : paragraph.select_nodes(".//w:t")) {
                EXPECT_EQ(std::string(t.node().text().get()).find('\n'), std::string::npos);
                EXPECT_STREQ(t.node().attribute("xml:space").value(), "preserve");
            }
        }
    }

    // Every part but the main document is the template's, byte for byte.
    auto produced = test::ReadZipEntries(savedName());
    auto shipped = test::ReadZipEntries(test::ShippedTemplate());
    // Dropping the main part from both maps lets the comparison cover every other part by name and
    // bytes; it fails if a part is added, dropped or rewritten.
    produced.erase("word/document.xml");
    shipped.erase("word/document.xml");
    EXPECT_EQ(produced, shipped);
}

TEST_F(WordReportTest, ReplacesOnlyTheFirstParagraphWhereverTheBookmarkStarts) {
    // The fixture places bookmark starts in several positions: in a paragraph, with the bookmark
    // spanning into the next one (Span); between body paragraphs (Body); in a table row before its
    // cells (Row); inside a hyperlink (Linked); and two names that differ only in case (Twice,
    // TWICE).
    const std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:bookmarkStart w:id="1" w:name="Span"/>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:t>first</w:t></w:r><w:r><w:t>more</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>second</w:t></w:r><w:bookmarkEnd w:id="1"/></w:p>)"
        R"(<w:p><w:r><w:t>keep</w:t></w:r><w:r><w:t xml:space="preserve">   </w:t></w:r>)"
        R"(<w:r><w:t>this</w:t></w:r></w:p>)"
        R"(<w:bookmarkStart w:id="2" w:name="Body"/>)"
        R"(<w:p><w:r><w:t>body old</w:t></w:r><w:bookmarkEnd w:id="2"/></w:p>)"
        R"(<w:tbl><w:tr><w:bookmarkStart w:id="3" w:name="Row"/>)"
        R"(<w:tc><w:p><w:r><w:t>cell old</w:t></w:r></w:p></w:tc>)"
        R"(<w:tc><w:p><w:r><w:t>other cell</w:t></w:r><w:bookmarkEnd w:id="3"/></w:p></w:tc>)"
        R"(</w:tr></w:tbl>)"
        R"(<w:p><w:hyperlink w:anchor="x"><w:bookmarkStart w:id="4" w:name="Linked"/>)"
        R"(<w:r><w:t>link old</w:t></w:r></w:hyperlink><w:bookmarkEnd w:id="4"/></w:p>)"
        R"(<w:p><w:bookmarkStart w:id="5" w:name="Twice"/><w:r><w:t>one</w:t></w:r>)"
        R"(<w:bookmarkEnd w:id="5"/></w:p>)"
        R"(<w:p><w:bookmarkStart w:id="6" w:name="TWICE"/><w:r><w:t>two</w:t></w:r>)"
        R"(<w:bookmarkEnd w:id="6"/></w:p>)"
        R"(<w:sectPr/></w:body></w:document>)";
    CWordReport report(messages_, options());
    report.SetTemplatePath(fixtureTemplate(xml));
    ASSERT_EQ(report.OpenDocument(), 1);
    // Labels match bookmark names regardless of case: span finds Span and ROW finds Row, and twice
    // fills only the first in document order of Twice and TWICE, so TWICE keeps "two".
    report.FillLabel("span", "new\ntext");
    report.FillLabel("Body", "body new");
    report.FillLabel("ROW", "row new");
    report.FillLabel("Linked", "link new");
    report.FillLabel("twice", "T");
    report.ShowDocument();

    pugi::xml_document document;
    ASSERT_TRUE(test::LoadDocumentXml(savedName(), document));
    const auto paragraphs = document.select_nodes("//w:p");
    std::vector<std::string> texts;
    for (const auto paragraph : paragraphs) {
        texts.push_back(test::ParagraphText(paragraph.node()));
    }
    // Only the first paragraph of each bookmark is replaced, so "second" and "other cell" stay;
    // for Row the first cell's paragraph is the one filled, and the untouched paragraph's three
    // runs join to "keep   this".
    EXPECT_EQ(texts, (std::vector<std::string>{"new\ntext", "second", "keep   this", "body new",
                                               "row new", "other cell", "link new", "T", "two"}));

    const auto span = paragraphs[0].node();
    EXPECT_TRUE(span.child("w:pPr").child("w:jc")) << "paragraph properties kept";
    EXPECT_TRUE(span.child("w:r").child("w:rPr").child("w:b")) << "first run's properties kept";
    // The old runs "first" and "more" become one run that keeps the first run's properties.
    EXPECT_EQ(span.select_nodes("w:r").size(), 1u);
    // Filling keeps every marker: all six starts and all six ends remain.
    EXPECT_EQ(document.select_nodes("//w:bookmarkStart").size(), 6u);
    EXPECT_EQ(document.select_nodes("//w:bookmarkEnd").size(), 6u);
    // The Linked start is moved out of the hyperlink into the paragraph, and the hyperlink goes
    // away together with its old text.
    EXPECT_TRUE(paragraphs[6].node().child("w:bookmarkStart")) << "marker lifted out of the link";
    EXPECT_FALSE(paragraphs[6].node().child("w:hyperlink"));
}

// A bookmark named beyond ASCII is found from a label file written on Linux (UTF-8) or on
// Windows (8-bit), also when the label differs from the name in the case of those letters.
TEST_F(WordReportTest, BookmarkNamesBeyondAsciiMatchUtf8And8BitLabels) {
    // The bookmark name is stored in UTF-8; the cases below give the label as UTF-8 or 8-bit text,
    // in either letter case, with or without a byte-order mark and a CRLF ending.
    const std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"\xC3\x9C"
        "berschrift1\"/>"
        R"(<w:r><w:t>old</w:t></w:r><w:bookmarkEnd w:id="1"/></w:p>)"
        R"(<w:sectPr/></w:body></w:document>)";
    const fs::path fixture = fixtureTemplate(xml);
    struct Case {
        const char* labelFile;
        const char* what;
    };
    const std::vector<Case> cases{
        {"\xC3\x9C"
         "berschrift1\n",
         "UTF-8, as named"},
        {"\xEF\xBB\xBF\xC3\xBC"
         "berschrift1\r\n",
         "UTF-8 with a byte-order mark, lower case"},
        {"\xDC"
         "berschrift1\r\n",
         "8-bit, as named"},
        {"\xFC"
         "berschrift1\n",
         "8-bit, lower case"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::istringstream labelFile(c.labelFile);
        LabelTable labels;
        // labels[0] is the first line as ParseLabelFile reads it, so each case also exercises how
        // that function handles the byte-order mark and the line ending.
        ParseLabelFile(labelFile, labels);
        WordReportOptions reportOptions = options();
        // Each case writes its own numbered file (out1.docx to out4.docx), so a later case can
        // never read an earlier case's output.
        reportOptions.outputFile = directory_.path() / ("out" + std::to_string(++n) + ".docx");
        CWordReport report(messages_, reportOptions);
        report.SetTemplatePath(fixture);
        ASSERT_EQ(report.OpenDocument(), 1);
        // FillLabel returns whether a matching bookmark was found.
        EXPECT_TRUE(report.FillLabel(labels[0], "Pick Up")) << c.what;
        ASSERT_TRUE(report.ShowDocument()) << c.what;

        pugi::xml_document document;
        ASSERT_TRUE(test::LoadDocumentXml(reportOptions.outputFile, document));
        EXPECT_EQ(test::ParagraphText(test::BookmarkParagraph(document, "\xC3\x9C"
                                                                        "berschrift1")),
                  "Pick Up")
            << c.what;
    }
    // Other letters stay other letters.
    CWordReport report(messages_, options());
    report.SetTemplatePath(fixture);
    ASSERT_EQ(report.OpenDocument(), 1);
    // One opened report takes all three attempts: a label that matches nothing leaves the document
    // open for further fills.
    for (const char* label : {"Uberschrift1",
                              "\xC3\xA4"
                              "berschrift1",
                              "\xE4"
                              "berschrift1"}) {
        EXPECT_FALSE(report.FillLabel(label, "x")) << label;
    }
}

TEST_F(WordReportTest, UnknownAndEmptyLabelsChangeNothingAndLaterFillsGoOn) {
    // Builds the same report twice, once with fills for an unknown label and an empty label first;
    // identical packages show those fills changed nothing and did not stop the Date1 fill that
    // follows.
    for (const bool withUnknown : {true, false}) {
        WordReportOptions reportOptions = options();
        // An explicit outputFile replaces the timestamped name, so the two runs write separate
        // files.
        reportOptions.outputFile = directory_.path() / (withUnknown ? "a.docx" : "b.docx");
        CWordReport report(messages_, reportOptions);
        report.SetTemplatePath(test::ShippedTemplate());
        ASSERT_EQ(report.OpenDocument(), 1);
        if (withUnknown) {
            report.FillLabel("NoSuchBookmark", "x");
            report.FillLabel("", "x");
        }
        report.FillLabel("Date1", "2021-03-09 14:07:30");
        report.ShowDocument();
    }
    const auto a = test::ReadZipEntries(directory_.path() / "a.docx");
    const auto b = test::ReadZipEntries(directory_.path() / "b.docx");
    ASSERT_EQ(a.count("word/document.xml"), 1u);
    EXPECT_EQ(a, b);
    // Ensures Date1 was really written, so the equality above does not pass merely because both
    // runs saved the template unchanged.
    EXPECT_NE(a.at("word/document.xml"),
              test::ReadZipEntries(test::ShippedTemplate()).at("word/document.xml"));
}

TEST_F(WordReportTest, AnUnusableTemplateIsToldAndNothingIsWritten) {
    // Five unusable templates: a missing file, a file that is not a zip, a zip without
    // word/document.xml, malformed XML in that part, and a directory.
    const auto notZip = directory_.path() / "not-a-package.docx";
    std::ofstream(notZip) << "plain text";
    const auto noDocument = directory_.path() / "no-document.docx";
    test::WriteZip(noDocument, {{"[Content_Types].xml", "<Types/>"}});
    const auto badXml = fixtureTemplate("<w:document><w:body>");

    for (const auto& templatePath :
         {directory_.path() / "missing.docx", notZip, noDocument, badXml, directory_.path()}) {
        messages_.messages.clear();
        CWordReport report(messages_, options());
        report.SetTemplatePath(templatePath);
        // OpenDocument returns 0 on failure; the FillLabel and ShowDocument calls after it must
        // then produce nothing beyond that failure's message.
        EXPECT_EQ(report.OpenDocument(), 0) << templatePath;
        report.FillLabel("Heading1", "x");
        report.ShowDocument();
        // Every cause yields the same single error text, and no other message is recorded.
        EXPECT_EQ(messages_.messages,
                  (std::vector<RecordedMessage>{
                      {"", "Please close the Varne_Report.doc", MessageKind::Error}}))
            << templatePath;
        // Not even the output folder is created.
        EXPECT_FALSE(fs::exists(directory_.path() / "Varne_Report")) << templatePath;
        EXPECT_TRUE(report.savedPath().empty());
    }
}

TEST_F(WordReportTest, AFailedOpenNeverTouchesTheEarlierReport) {
    CWordReport report(messages_, options());
    report.SetTemplatePath(test::ShippedTemplate());
    ASSERT_EQ(report.OpenDocument(), 1);
    report.FillLabel("Heading1", "first report");
    report.ShowDocument();
    const auto earlier = test::ReadZipEntries(savedName());

    // A failed reopen must drop the document filled earlier, so the fill and save after it neither
    // overwrite the earlier file nor add a _2 copy.
    report.SetTemplatePath(directory_.path() / "missing.docx");
    EXPECT_EQ(report.OpenDocument(), 0);
    report.FillLabel("Heading1", "second report");
    report.ShowDocument();

    EXPECT_EQ(test::ReadZipEntries(savedName()), earlier);
    EXPECT_FALSE(fs::exists(savedName("_2")));
    // A second ShowDocument without a new OpenDocument saves nothing either.
    report.ShowDocument();
    EXPECT_FALSE(fs::exists(savedName("_2")));
}

TEST_F(WordReportTest, ReportsSavedInTheSameSecondGetNamesOfTheirOwn) {
    CWordReport report(messages_, options());
    report.SetTemplatePath(test::ShippedTemplate());
    // Each pass reopens the template; with the clock fixed, the three saves share one second and
    // get the base name, then _2, then _3.
    for (const std::string text : {"one", "two", "three"}) {
        ASSERT_EQ(report.OpenDocument(), 1);
        report.FillLabel("Heading1", text);
        report.ShowDocument();
    }
    for (const auto& [suffix, text] : std::vector<std::pair<std::string, std::string>>{
             {"", "one"}, {"_2", "two"}, {"_3", "three"}}) {
        pugi::xml_document document;
        ASSERT_TRUE(test::LoadDocumentXml(savedName(suffix), document)) << suffix;
        EXPECT_EQ(test::ParagraphText(test::BookmarkParagraph(document, "Heading1")), text);
    }
    // savedPath reports the most recent save.
    EXPECT_EQ(report.savedPath(), savedName("_3"));
}

// Two programs saving a Word report into one folder in the same second: each keeps its own,
// however their saving interleaves (tried a number of times, each in a folder of its own).
TEST_F(WordReportTest, TwoWritersSavingInTheSameSecondKeepBothReports) {
    // A fresh folder each round keeps the expected names to the base name and _2.
    constexpr int kWriters = 2;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WordReportOptions reportOptions = options();
        reportOptions.outputDirectory = directory_.path() / ("round" + std::to_string(round));
        const auto saved = [&](const std::string& suffix) {
            return reportOptions.outputDirectory /
                   ("Varne_Report_20210309_140730" + suffix + ".docx");
        };
        // The barrier holds both writers after opening and filling, so their ShowDocument calls
        // start together and race for the same name.
        std::barrier ready(kWriters);
        std::vector<fs::path> savedPaths(kWriters);
        std::vector<std::thread> writers;
        for (int i = 0; i < kWriters; ++i) {
            // Each thread owns its sink and its report; the only shared state is the options both
            // read, the barrier, and savedPaths, which each thread writes at its own index.
            writers.emplace_back([i, &reportOptions, &ready, &savedPaths] {
                test::RecordingMessageSink messages;
                CWordReport report(messages, reportOptions);
                report.SetTemplatePath(test::ShippedTemplate());
                const bool opened = report.OpenDocument() == 1;
                report.FillLabel("Heading1", "writer " + std::to_string(i));
                ready.arrive_and_wait();
                // A path is recorded only when both the open and the save succeeded, so an empty
                // entry marks a writer whose report was not saved.
                if (opened && report.ShowDocument()) {
                    savedPaths[static_cast<std::size_t>(i)] = report.savedPath();
                }
            });
        }
        for (auto& writer : writers) {
            writer.join();
        }
        std::set<std::string> headings;
        for (const std::string suffix : {"", "_2"}) {
            pugi::xml_document document;
            ASSERT_TRUE(test::LoadDocumentXml(saved(suffix), document)) << suffix;
            headings.insert(test::ParagraphText(test::BookmarkParagraph(document, "Heading1")));
        }
        // Both headings present means neither save overwrote the other.
        EXPECT_EQ(headings, (std::set<std::string>{"writer 0", "writer 1"}));
        // The two writers report distinct files, one for each name.
        EXPECT_EQ(std::set<fs::path>(savedPaths.begin(), savedPaths.end()),
                  (std::set<fs::path>{saved(""), saved("_2")}));
        // Exactly two entries: the race leaves no other file in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(reportOptions.outputDirectory), {}),
                  kWriters)
            << "nothing else in the folder";
    }
}

TEST_F(WordReportTest, AnExplicitOutputFileIsWrittenInPlaceOfATimestampedName) {
    WordReportOptions reportOptions = options();
    // The file's directory is created here and an older file placed at the path; both runs
    // overwrite it in place.
    reportOptions.outputFile = directory_.path() / "out" / "report.docx";
    fs::create_directories(reportOptions.outputFile.parent_path());
    std::ofstream(reportOptions.outputFile) << "an older file of that name";
    CWordReport report(messages_, reportOptions);
    report.SetTemplatePath(test::ShippedTemplate());
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(report.OpenDocument(), 1);
        report.FillLabel("Result1", "run " + std::to_string(run));
        report.ShowDocument();
    }
    pugi::xml_document document;
    ASSERT_TRUE(test::LoadDocumentXml(reportOptions.outputFile, document));
    // The second run's text shows the file was overwritten rather than a _2 copy being made.
    EXPECT_EQ(test::ParagraphText(test::BookmarkParagraph(document, "Result1")), "run 1");
    EXPECT_EQ(report.savedPath(), reportOptions.outputFile);
    // With outputFile set, the timestamped folder is never created.
    EXPECT_FALSE(fs::exists(directory_.path() / "Varne_Report"));
}

TEST_F(WordReportTest, OpenerOutcomesAreToldAndTheReportStaysSaved) {
    struct Case {
        OpenOutcome outcome;
        std::vector<std::string> errors;
    };
    // Each opener outcome maps to its error text (none for Opened); the save notice follows in
    // every case, so the report counts as saved even when it cannot be shown.
    const std::vector<Case> cases = {
        {OpenOutcome::Opened, {}},
        {OpenOutcome::NoApplication, {"Word can't be found!!!"}},
        {OpenOutcome::Failed, {"Word  server failed!!!"}},
    };
    for (const auto& c : cases) {
        test::TemporaryDirectory output;
        messages_.messages.clear();
        FakeOpener opener(c.outcome);
        WordReportOptions reportOptions = options(&opener);
        // A fresh folder per case keeps the saved name free of a suffix.
        reportOptions.outputDirectory = output.path();
        CWordReport report(messages_, reportOptions);
        report.SetTemplatePath(test::ShippedTemplate());
        ASSERT_EQ(report.OpenDocument(), 1);
        report.ShowDocument();

        const auto saved = output.path() / "Varne_Report_20210309_140730.docx";
        // The opener receives exactly the saved path, and only once.
        EXPECT_EQ(opener.opened, std::vector<fs::path>{saved});
        EXPECT_TRUE(fs::is_regular_file(saved));
        std::vector<RecordedMessage> expected;
        for (const auto& error : c.errors) {
            expected.push_back({"", error, MessageKind::Error});
        }
        expected.push_back({"Save Success!!!", "Word report saved as " + saved.string(),
                            MessageKind::Information});
        EXPECT_EQ(messages_.messages, expected);
    }
}

TEST_F(WordReportTest, ASaveFailureSaysWhereAndWhyAndOpensNothing) {
    FakeOpener opener(OpenOutcome::Opened);
    WordReportOptions reportOptions = options(&opener);
    reportOptions.outputDirectory = directory_.path() / "blocked";
    // A plain file where the output folder should be makes the save fail.
    std::ofstream(reportOptions.outputDirectory) << "a file where the directory should be";
    CWordReport report(messages_, reportOptions);
    report.SetTemplatePath(test::ShippedTemplate());
    ASSERT_EQ(report.OpenDocument(), 1);
    report.ShowDocument();

    // Exactly one message, an error and no save notice; it must name the path the save was
    // attempted at.
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages_.messages[0].text.starts_with("The Word report could not be saved: "));
    EXPECT_NE(messages_.messages[0].text.find(
                  (reportOptions.outputDirectory / "Varne_Report_20210309_140730.docx").string()),
              std::string::npos)
        << messages_.messages[0].text;
    // After a failed save nothing is opened and savedPath stays empty.
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(report.savedPath().empty());
}

} // namespace
} // namespace varne
