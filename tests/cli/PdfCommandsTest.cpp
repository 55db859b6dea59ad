/*
 * Runs the varne binary in a fresh temporary directory holding the demo image and checks the PDF
 * reports that render, get and export produce. expectTheDemoReport builds the lines it expects
 * from the demo's text report through demoTextReportRecords, then requires them in order in the
 * text pdfText extracts, together with A4 pages, "page n of N" on each page and DejaVu fonts.
 * ScopedEnvironment changes variables in the test's own environment for the programs it starts and
 * restores them when it goes out of scope. pdfReports lists the reports written to Varne_Report,
 * so tests can count them and find the newest.
 */
#include "support/DemoReport.h"
#include "support/PdfFiles.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varne {
namespace {

using test::ProcessResult;

// The records of the demo image as its text report has them: one list of lines (heading,
// date, result) per record, the degree sign as "°".
std::vector<QStringList> demoTextReportRecords() {
    QByteArray report = test::expectedDemoTextReport();
    // Each two-byte sequence "\xA1\xE3" of the report becomes "\xC2\xB0", the UTF-8 degree sign,
    // so that the whole report decodes as UTF-8.
    report.replace("\xA1\xE3", "\xC2\xB0");
    // If the text ends in CR LF, the split leaves a trailing empty string, which falls into the
    // list dropped at the end.
    const QStringList lines = QString::fromUtf8(report).split("\r\n");
    // One open record from the start gives the first lines a place before any separator.
    std::vector<QStringList> records(1);
    // Index 2 skips the report's first two lines, which belong to no record.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].startsWith("-----")) {
            records.emplace_back();
        } else {
            records.back() << lines[i];
        }
    }
    // For lines h0, h1, a, b, -----, c, -----, the lists are [a, b], [c] and an empty one, which
    // is dropped; this relies on the report ending with a separator, or its last record would be
    // lost.
    records.pop_back(); // after the last separator
    return records;
}

// Sets an environment variable for the programs this test starts, and restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        // A null QByteArray, as QByteArray() gives, unsets the variable; an empty but non-null
        // value sets it to the empty string.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedEnvironment() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    // Copies are forbidden so that each variable is restored by exactly one destructor.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class PdfCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        // Every path below lies in this directory, so a failure to create it ends the test here.
        ASSERT_TRUE(dir_.isValid());
        const auto payload = test::demoPayload();
        // The payload's bytes are reinterpreted as chars and its size cast to qsizetype to build
        // the QByteArray.
        test::writeFile(path("demo.bin"), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                                     static_cast<qsizetype>(payload.size())));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    ProcessResult varne(const QStringList& arguments) const {
        return test::runProgram(test::binaryPath("varne"), arguments, dir_.path());
    }

    QStringList pdfReports() const {
        // Only report files, sorted by name; the get test takes the second entry as the report of
        // its second run.
        return QDir(path("Varne_Report"))
            .entryList({"Varne_Report_*.pdf"}, QDir::Files, QDir::Name);
    }

    // Every record of the demo report in the PDF, each line in order, the excitation curve
    // followed by its knee point, every page numbered.
    void expectTheDemoReport(const QString& pdf) const {
        const QString text = test::pdfText(pdf);
        const QStringList lines = test::normalisedLines(text);
        // An ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_FALSE(lines.isEmpty()) << "pdftotext read nothing from " << pdf.toStdString();
        QStringList wanted;
        const auto records = demoTextReportRecords();
        // At least ten records, so a shortened demo is noticed.
        ASSERT_GE(records.size(), 10u);
        for (std::size_t k = 0; k < records.size(); ++k) {
            // Each record's lines are expected after its number, counting from 1.
            wanted << QString::number(k + 1);
            for (const QString& line : records[k]) {
                wanted << test::normalisedLines(line);
            }
            // A record whose first two lines are "CT Test" and "Excitation Curve" must be followed
            // by its knee point line.
            if (records[k].join('\n').startsWith("CT Test\nExcitation Curve")) {
                wanted << "Knee point (IEC 61869-2): 138.4 V at 0.0622 A";
            }
        }
        QString missing;
        EXPECT_TRUE(test::containsInOrder(lines, wanted, missing))
            << "not in order: " << missing.toStdString() << "\n"
            << text.toStdString();
        EXPECT_TRUE(text.contains("Knee point (IEC 61869-2): 138.4 V at 0.0622 A"));

        const auto info = test::pdfInfo(pdf);
        ASSERT_TRUE(info.count("Pages"));
        // Each page from 1 to the count pdfInfo gives must show its number: with 3 pages, "page 1
        // of 3", "page 2 of 3" and "page 3 of 3".
        const int pages = info.at("Pages").toInt();
        EXPECT_TRUE(info.at("Page size").endsWith("(A4)"));
        for (int n = 1; n <= pages; ++n) {
            EXPECT_TRUE(text.contains(QString("page %1 of %2").arg(n).arg(pages))) << n;
        }
        for (const QString& font : test::pdfFonts(pdf)) {
            // Every line pdfFonts gives must name a DejaVu font and hold a " yes " field.
            EXPECT_TRUE(font.contains("DejaVu") && font.contains(" yes ")) << font.toStdString();
        }
    }

    QTemporaryDir dir_;
};

TEST_F(PdfCommandsTest, RenderWritesTheDemoReportAsPdfWithoutADisplayAndNeverOverwrites) {
    // varne picks the offscreen platform itself, whatever the desktop's is.
    const ScopedEnvironment platform("QT_QPA_PLATFORM", "xcb");
    const ScopedEnvironment display("DISPLAY", QByteArray());
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", QByteArray());

    const ProcessResult first = varne({"render", "--format", "pdf", "demo.bin"});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    ASSERT_EQ(pdfReports().size(), 1);
    const QString pdf = path("Varne_Report/" + pdfReports()[0]);
    // The path is compared in local 8-bit encoding, the form in which varne prints it.
    EXPECT_TRUE(first.out.contains("PDF report saved as " + pdf.toLocal8Bit()))
        << first.out.constData();
    expectTheDemoReport(pdf);
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("Report image") && text.contains("demo.bin"));
    EXPECT_TRUE(test::normalisedLines(text).contains("Handshake value 7"));

    const QByteArray firstBytes = test::readFile(pdf);
    // A second run with the same input must add a new file beside the first and leave the first's
    // bytes as they were.
    const ProcessResult second = varne({"render", "--format", "pdf", "demo.bin"});
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_EQ(pdfReports().size(), 2);
    EXPECT_EQ(test::readFile(pdf), firstBytes);
    // A PDF render writes no text report beside it.
    EXPECT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));
}

TEST_F(PdfCommandsTest, RenderTakesTheDownloadFromTheSidecarIntoTheHeader) {
    // The time carries a +02:00 offset, which the header keeps as UTC+02:00 instead of converting
    // it.
    test::writeFile(path("demo.json"), R"({"handshake": 7, "port": "/dev/ttyUSB3",
                                          "time": "2024-05-14T12:30:05+02:00"})");
    ASSERT_TRUE(QDir().mkpath(path("out")));
    const ProcessResult result =
        varne({"render", "--format", "pdf", "--output", "out/x.pdf", "demo.bin"});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QStringList lines = test::normalisedLines(test::pdfText(path("out/x.pdf")));
    QString missing;
    EXPECT_TRUE(test::containsInOrder(
        lines,
        {"Downloaded 2024-05-14 12:30:05 UTC+02:00", "Port /dev/ttyUSB3", "Handshake value 7"},
        missing))
        << missing.toStdString() << "\n"
        << lines.join('\n').toStdString();
    // With --output given, nothing is written to the Varne_Report folder.
    EXPECT_TRUE(pdfReports().isEmpty());
}

TEST_F(PdfCommandsTest, APdfThatCannotBeSavedExitsWithFive) {
    // A regular file named "taken" makes "taken/report.pdf" impossible, since its directory would
    // be a file.
    test::writeFile(path("taken"), "a file, not a directory");
    const ProcessResult result =
        varne({"render", "--format", "pdf", "--output", "taken/report.pdf", "demo.bin"});
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(result.err.contains("The PDF report could not be saved")) << result.err.constData();
    EXPECT_EQ(test::readFile(path("taken")), "a file, not a directory");
}

TEST_F(PdfCommandsTest, GetDownloadsFromTheSimulatorIntoAPdfAndOpensItInThePdfViewer) {
    test::SimulatorProcess simulator({"--no-pace"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    // The device path between COMSTART and COMEND in Configure/Varne_Com.txt is where get
    // downloads from.
    test::writeFile(path("Configure/Varne_Com.txt"),
                    "COMSTART\n" + simulator.devicePath().toLocal8Bit() + "\nCOMEND\n");

    // --no-open keeps this first run from starting any viewer; PATH is replaced only before the
    // second run.
    const ProcessResult quiet = varne({"get", "--format", "pdf", "--no-open"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.constData();
    ASSERT_EQ(pdfReports().size(), 1);
    const QString pdf = path("Varne_Report/" + pdfReports()[0]);
    expectTheDemoReport(pdf);
    QString missing;
    EXPECT_TRUE(test::containsInOrder(
        test::normalisedLines(test::pdfText(pdf)),
        {"Downloaded", "Port " + simulator.devicePath(), "Handshake value 7"}, missing))
        << missing.toStdString();
    // One raw .bin file is kept for the single download.
    EXPECT_EQ(QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files).size(), 1);

    // Opened with the desktop's application for PDF documents: stand-ins for xdg-mime and
    // xdg-open (shell built-ins only) record what they were asked.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString asked = tools.filePath("asked");
    const QString opened = tools.filePath("opened");
    // Writes the third argument it gets to asked and prints viewer.desktop only when that argument
    // is application/pdf; it exits 0 either way.
    test::writeFile(tools.filePath("xdg-mime"),
                    "#!/bin/sh\nprintf '%s' \"$3\" > '" + asked.toLocal8Bit() +
                        "'\n[ \"$3\" = application/pdf ] && echo viewer.desktop\nexit 0\n");
    test::writeFile(tools.filePath("xdg-open"),
                    "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toLocal8Bit() + "'\n");
    for (const char* tool : {"xdg-mime", "xdg-open"}) {
        // Read and execute for the owner are all sh needs to run the script.
        QFile::setPermissions(tools.filePath(tool), QFile::ReadOwner | QFile::ExeOwner);
    }
    // PATH holds only the tools directory, so the scripts can rely on sh built-ins alone.
    const ScopedEnvironment searchPath("PATH", tools.path().toLocal8Bit());
    const ProcessResult shown = varne({"get", "--format", "pdf"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
    ASSERT_EQ(pdfReports().size(), 2);
    EXPECT_EQ(test::readFile(asked), "application/pdf");
    // The viewer must be given the path of the second, newer report.
    EXPECT_EQ(test::readFile(opened), path("Varne_Report/" + pdfReports()[1]).toLocal8Bit());
    // A PDF run must not mention Word on either stream.
    EXPECT_FALSE(shown.out.contains("Word")) << shown.out.constData();
    EXPECT_FALSE(shown.err.contains("Word")) << shown.err.constData();
}

TEST_F(PdfCommandsTest, ExportWritesTheSelectedTestsOfTheLibrary) {
    const ProcessResult imported = varne({"import", "--library", "lib.sqlite", "demo.bin"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();

    const ProcessResult all =
        varne({"export", "--format", "pdf", "--library", "lib.sqlite", "--output", "all.pdf"});
    ASSERT_EQ(all.exitCode, 0) << all.err.constData();
    const QString allText = test::pdfText(path("all.pdf"));
    const QStringList allLines = test::normalisedLines(allText);
    EXPECT_TRUE(allLines.contains("Filters none (every record)")) << allText.toStdString();
    EXPECT_TRUE(allLines.contains(QString("Records %1").arg(demoTextReportRecords().size())));
    EXPECT_TRUE(allText.contains("Knee point (IEC 61869-2): 138.4 V at 0.0622 A"));

    const ProcessResult ct = varne({"export", "--format", "pdf", "--library", "lib.sqlite",
                                    "--kind", "excitation", "--output", "ct.pdf"});
    ASSERT_EQ(ct.exitCode, 0) << ct.err.constData();
    const QString ctText = test::pdfText(path("ct.pdf"));
    const QStringList ctLines = test::normalisedLines(ctText);
    EXPECT_TRUE(ctLines.contains("Filters kind \"excitation\"")) << ctText.toStdString();
    EXPECT_TRUE(ctLines.contains("Records 1"));
    EXPECT_TRUE(ctText.contains("Excitation Curve"));
    EXPECT_FALSE(ctText.contains("Pick Up"));
    EXPECT_TRUE(ctText.contains("Knee point (IEC 61869-2): 138.4 V at 0.0622 A"));
}

TEST_F(PdfCommandsTest, ExportAsPdfNeedsAFileAndAWritableOne) {
    ASSERT_EQ(varne({"import", "--library", "lib.sqlite", "demo.bin"}).exitCode, 0);
    const ProcessResult noOutput = varne({"export", "--format", "pdf", "--library", "lib.sqlite"});
    // Without --output, export as PDF exits 1, names the missing option and prints nothing on
    // standard output.
    EXPECT_EQ(noOutput.exitCode, 1);
    EXPECT_TRUE(noOutput.err.contains("--output")) << noOutput.err.constData();
    EXPECT_TRUE(noOutput.out.isEmpty());

    test::writeFile(path("taken"), "a file, not a directory");
    const ProcessResult unwritable =
        varne({"export", "--format", "pdf", "--library", "lib.sqlite", "--output", "taken/x.pdf"});
    // A PDF that cannot be saved exits with 5, as with render, and the blocking file keeps its
    // content.
    EXPECT_EQ(unwritable.exitCode, 5);
    EXPECT_EQ(test::readFile(path("taken")), "a file, not a directory");
}

} // namespace
} // namespace varne
