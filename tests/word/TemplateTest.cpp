/*
 * Checks the Word template and report. Regenerating the template from res/template must give the
 * shipped one, and a filled report must convert to PDF in LibreOffice. An old .doc template is
 * refused with an error when soffice cannot be found; otherwise it is converted once into a cache
 * and converted again when it changes. The local helpers run a program with merged output under a
 * timeout, and run LibreOffice headless in a profile inside the test's folder.
 */
#include "DocxFiles.h"
#include "report/word/WordReport.h"
#include "support/RecordingMessageSink.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace varne {
namespace {

namespace fs = std::filesystem;

// finished is false when the program was killed for running past its timeout.
struct RunResult {
    bool finished = false;
    int exitCode = -1;
    std::string output;
};

// Standard output and error are merged into one stream, so the output read at the end holds both
// in the order they came. A program still running at the timeout is killed.
RunResult run(const QString& program, const QStringList& arguments, int timeoutMs = 180000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    RunResult result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.output = process.readAll().toStdString();
    return result;
}

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QString officeProgram() {
    // Empty when soffice is not on PATH; the tests that need it skip in that case.
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts with LibreOffice in a profile of the test's own.
RunResult officeConvert(const fs::path& input, const QString& format, const fs::path& outDir,
                        const fs::path& profile) {
    // -env:UserInstallation takes a file URL of a profile folder inside the test directory, so the
    // user's own profile is neither read nor changed; --norestore skips document recovery.
    return run(officeProgram(), {QStringLiteral("-env:UserInstallation=") +
                                     QUrl::fromLocalFile(qpath(profile)).toString(),
                                 QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                 QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                                 qpath(outDir), qpath(input)});
}

TEST(WordTemplateTest, RegeneratingFromItsSourceGivesTheShippedTemplate) {
    test::TemporaryDirectory directory;
    const auto regenerated = directory.path() / "Varne_Report.docx";
    const auto result =
        run(QStringLiteral(VARNE_MAKE_TEMPLATE),
            {qpath(test::SourceDirectory() / "res" / "template"), qpath(regenerated)});
    ASSERT_TRUE(result.finished && result.exitCode == 0) << result.output;

    // The zip entries are compared rather than the archive bytes, and the shipped template must
    // have exactly 9 entries.
    const auto shipped = test::ReadZipEntries(test::ShippedTemplate());
    EXPECT_EQ(test::ReadZipEntries(regenerated), shipped)
        << "res/Configure/Varne_Report.docx is out of date: regenerate it with "
           "varne_make_template res/template res/Configure/Varne_Report.docx";
    EXPECT_EQ(shipped.size(), 9u);
}

TEST(WordTemplateTest, AFilledReportOpensInAWordProcessor) {
    if (officeProgram().isEmpty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; install libreoffice-writer-nogui "
                        "to check that a word processor opens the report";
    }
    test::TemporaryDirectory directory;
    test::RecordingMessageSink messages;
    WordReportOptions options;
    options.outputFile = directory.path() / "report.docx";
    CWordReport report(messages, options);
    report.SetTemplatePath(test::ShippedTemplate());
    // OpenDocument returns 1 when it is ready to be filled, as opposed to the 0 seen in the legacy
    // test below.
    ASSERT_EQ(report.OpenDocument(), 1);
    // Thirty sets of Heading, Date and Result labels are filled, with line breaks inside the
    // texts.
    for (int n = 1; n <= 30; ++n) {
        report.FillLabel("Heading" + std::to_string(n), "Pick Up\n AC-I1");
        report.FillLabel("Date" + std::to_string(n), "2021-03-09 14:07:30");
        report.FillLabel("Result" + std::to_string(n), "Angle: 30.0\xA1\xE3\nTrip: 0.02s\n");
    }
    // ShowDocument writes the output file, as the next line checks.
    report.ShowDocument();
    ASSERT_TRUE(fs::is_regular_file(options.outputFile));

    const auto result = officeConvert(options.outputFile, QStringLiteral("pdf"), directory.path(),
                                      directory.path() / "profile");
    const auto pdf = directory.path() / "report.pdf";
    ASSERT_TRUE(result.finished && fs::is_regular_file(pdf)) << result.output;
    std::ifstream in(pdf, std::ios::binary);
    // A PDF file starts with the five bytes "%PDF-".
    std::string magic(5, '\0');
    in.read(magic.data(), 5);
    EXPECT_EQ(magic, "%PDF-");
}

TEST(LegacyTemplateTest, WithoutLibreOfficeAnOldTemplateIsToldAsUnusable) {
    test::TemporaryDirectory directory;
    const auto configure = directory.path() / "Configure";
    fs::create_directories(configure);
    std::ofstream(configure / "Varne_Report.doc") << "an old binary template";
    // An empty PATH keeps soffice from being found. PATH is restored before any check, so a
    // failing expectation cannot leave it empty.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "", 1);

    test::RecordingMessageSink messages;
    WordReportOptions options;
    options.outputDirectory = directory.path() / "Varne_Report";
    options.legacyCacheDirectory = directory.path() / "cache";
    CWordReport report(messages, options);
    // Only the .doc exists, not the .docx the path names, so the report must fall back to the old
    // template.
    report.SetTemplatePath(configure / "Varne_Report.docx");
    const int opened = report.OpenDocument();
    report.ShowDocument();
    setenv("PATH", savedPath.c_str(), 1);

    EXPECT_EQ(opened, 0);
    // The error message must be the only message, and nothing may be created in the output
    // directory.
    EXPECT_EQ(messages.messages,
              (std::vector<test::RecordedMessage>{
                  {"", "Please close the Varne_Report.doc", MessageKind::Error}}));
    EXPECT_FALSE(fs::exists(options.outputDirectory));
}

TEST(LegacyTemplateTest, AnOldTemplateIsConvertedOnceIntoTheCacheUntilItChanges) {
    if (officeProgram().isEmpty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; it converts .doc templates";
    }
    test::TemporaryDirectory directory;
    const auto configure = directory.path() / "Configure";
    fs::create_directories(configure);
    // The .doc is made by converting the shipped template with LibreOffice's Word 97 filter.
    const auto made = officeConvert(test::ShippedTemplate(), QStringLiteral("doc:MS Word 97"),
                                    configure, directory.path() / "profile");
    const auto doc = configure / "Varne_Report.doc";
    ASSERT_TRUE(made.finished && fs::is_regular_file(doc)) << made.output;

    test::RecordingMessageSink messages;
    WordReportOptions options;
    options.outputFile = directory.path() / "report.docx";
    options.legacyCacheDirectory = directory.path() / "cache";
    CWordReport report(messages, options);
    report.SetTemplatePath(configure / "Varne_Report.docx");

    // Each call opens the report, fills Heading2, writes it out, and reads the text of that
    // paragraph back from the output file.
    const auto fillAndRead = [&](const std::string& text) {
        EXPECT_EQ(report.OpenDocument(), 1);
        report.FillLabel("Heading2", text);
        report.ShowDocument();
        pugi::xml_document document;
        EXPECT_TRUE(test::LoadDocumentXml(options.outputFile, document));
        return test::ParagraphText(test::BookmarkParagraph(document, "Heading2"));
    };
    // Lists the .docx files in the cache folder.
    const auto cachedCopies = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(options.legacyCacheDirectory)) {
            if (entry.path().extension() == ".docx") {
                found.push_back(entry.path());
            }
        }
        return found;
    };

    EXPECT_EQ(fillAndRead("first"), "first");
    const auto copies = cachedCopies();
    ASSERT_EQ(copies.size(), 1u);
    // The cached copy's write time shows whether a later open converted the .doc again.
    const auto convertedAt = fs::last_write_time(copies[0]);

    EXPECT_EQ(fillAndRead("second"), "second");
    EXPECT_EQ(fs::last_write_time(copies[0]), convertedAt) << "the cached copy is used again";

    // Moving the .doc's write time 5 seconds later marks it as changed, and the same cached copy
    // must be rewritten.
    fs::last_write_time(doc, fs::last_write_time(doc) + std::chrono::seconds(5));
    EXPECT_EQ(fillAndRead("third"), "third");
    EXPECT_NE(fs::last_write_time(copies[0]), convertedAt) << "a changed .doc is converted anew";

    // The cache lives outside Configure/, so nothing is added next to the .doc.
    EXPECT_EQ(std::distance(fs::directory_iterator(configure), fs::directory_iterator{}), 1)
        << "Configure/ holds only the .doc";
    // Every message must be of the Information kind.
    for (const auto& message : messages.messages) {
        EXPECT_EQ(message.kind, MessageKind::Information) << message.text;
    }
}

} // namespace
} // namespace varne
