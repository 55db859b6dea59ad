/*
 * Tests that the varne command line refuses invalid UTF-8 and over-long texts with exit code 1, on
 * both SQLite and PostgreSQL. Each test imports a download, passes raw byte arguments through
 * raw(), and checks that the error message names the bytes or the bound. It then checks that the
 * asset list, notes and expectations are unchanged. The second test also fills every text to its
 * limit and checks that a PDF export keeps those texts inside their boxes.
 */
#include "LibraryCommandTest.h"
#include "library/TextBounds.h"
#include "support/PdfFiles.h"
#include "support/RawProcess.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace varne::test {
namespace {

// The texts a user gives the library, as typed: names that are not UTF-8 and texts beyond
// their bounds are refused as bad usage, the same on both engines, and nothing is stored.
class TextBoundsCommandsTest : public LibraryCommandTest {
protected:
    // varne COMMAND --library (the test's library) ARGUMENTS..., the arguments as bytes.
    RawResult raw(const std::string& command, const std::vector<std::string>& arguments) {
        // The command comes first, then --library with the test's library, then the caller's
        // arguments unchanged, so invalid byte sequences reach the binary as typed.
        std::vector<std::string> all{command, "--library", libraryUrl().toStdString()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runRaw({binaryPath("varne").toStdString(), all, dir_.path().toStdString(), {}, {}});
    }
    // Used as a before-and-after snapshot to prove that refused commands stored nothing.
    std::string assetList() { return raw("asset", {"list"}).out; }
};

// Concatenates piece times times; zero gives an empty string, and a four-byte piece gives times
// characters but four times as many bytes.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST_P(TextBoundsCommandsTest, TextsThatAreNotUtf8AreRefusedNamingTheirBytes) {
    saveDownload("a.bin", 0, 4, 8);
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    ASSERT_EQ(raw("asset", {"add", "Plant/Relay"}).exitCode, 0);
    // The newest history line begins with the test's id, and its first 10 characters are what note
    // and show take.
    const std::string id = raw("history", {"--limit", "1"}).out.substr(0, 10);
    const std::string before = assetList();

    struct Case {
        std::string command;
        std::vector<std::string> arguments;
        // Written with escaped backslashes because the message shows the offending bytes as text
        // such as \xff, not the raw bytes.
        std::string bytes; // as the message names them
    };
    // Each case puts one bad sequence in a different argument: lone high bytes, a Latin-1 byte,
    // and \xc3, a two-byte UTF-8 lead with no continuation byte.
    const Case cases[] = {
        {"asset", {"add", "bad\xff\xfe"}, "\\xff\\xfe"},
        {"asset", {"add", "bad\xfe\xff"}, "\\xfe\\xff"},
        {"asset", {"add", "Plant/Bay \xe9"}, "\\xe9"}, // Latin-1, as another locale types it
        {"asset", {"edit", "Plant/Relay", "--rename", "Plant/R\xff"}, "\\xff"},
        {"asset", {"edit", "Plant/Relay", "--maker", "M\xfe"}, "\\xfe"},
        {"asset", {"edit", "Plant/Relay", "--notes", "n\xc3"}, "\\xc3"},
        {"note", {id, "bad\xff"}, "\\xff"},
        {"expect",
         {"Plant/Relay", "--test-kind", "pick\xff", "--quantity", "Pick up", "--max", "1A"},
         "\\xff"},
        {"expect",
         {"Plant/Relay", "--test-kind", "pick", "--quantity", "Pick\xfe", "--max", "1A"},
         "\\xfe"},
        {"assign", {"Plant/\xff", "--all"}, "\\xff"},
        {"history", {"--asset", "Plant/\xff"}, "\\xff"},
        {"export", {"--format", "pdf", "--output", "x.pdf", "--tested-by", "Dana \xff"}, "\\xff"},
    };
    for (const Case& c : cases) {
        const RawResult result = raw(c.command, c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.command << " " << c.arguments.front();
        EXPECT_NE(result.err.find("not UTF-8"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.bytes), std::string::npos) << result.err;
    }
    EXPECT_EQ(assetList(), before) << "nothing stored, no two names made one";
    EXPECT_EQ(raw("show", {id}).out.find("bad"), std::string::npos) << "no note added";
    // No expectation was ever added in this test, so any listed line could only come from a
    // refused expect case.
    EXPECT_EQ(raw("expect", {"Plant/Relay", "--list"}).out, "");
}

TEST_P(TextBoundsCommandsTest, BoundsAreKeptAlikeByBothEnginesAndNamedWhenPassed) {
    saveDownload("a.bin", 0, 4, 8);
    ASSERT_EQ(varne("import", {"a.bin"}).exitCode, 0);
    const std::string id = raw("history", {"--limit", "1"}).out.substr(0, 10);
    // At the bounds: characters of four bytes, which PostgreSQL's index of the folded path must
    // hold as SQLite does.
    const std::string wide = "\xf0\x9f\x94\x8c"; // U+1F50C, a plug
    // The level case below gives kLongestAssetLevel + 1 and expects "at most 200", so each level
    // is 200 plug characters (800 bytes). With two slashes and 98 b's that makes 200+1+200+1+98 =
    // 500 characters, the "at most 500" bound, checked next.
    const std::string level = repeated(wide, library::kLongestAssetLevel);
    const std::string longestPath = level + "/" + level + "/" + repeated("b", 98);
    ASSERT_EQ(library::CharacterCount(longestPath), library::kLongestAssetPath);
    const RawResult added =
        raw("asset", {"add", longestPath, "--maker", repeated("m", library::kLongestName),
                      "--notes", repeated("n", library::kLongestNote)});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_NE(assetList().find(longestPath), std::string::npos);
    // A note of exactly kLongestNote characters must be accepted, the bound itself being allowed.
    const RawResult noted = raw("note", {id, repeated("x", library::kLongestNote)});
    EXPECT_EQ(noted.exitCode, 0) << noted.err;
    const std::string before = assetList();

    struct Case {
        std::string command;
        std::vector<std::string> arguments;
        std::string bound; // as the message names it
    };
    const Case cases[] = {
        {"asset", {"add", repeated("p", 9000)}, "at most 500"},
        {"asset", {"add", longestPath + "b"}, "at most 500"},
        {"asset",
         {"add", "Plant/" + repeated("l", library::kLongestAssetLevel + 1)},
         "at most 200"},
        {"asset",
         {"add", "Plant", "--serial", repeated("s", library::kLongestName + 1)},
         "at most 200"},
        {"asset",
         {"add", "Plant", "--notes", repeated("n", library::kLongestNote + 1)},
         "at most 100,000"},
        {"note",
         {id, repeated("x", library::kLongestNote / 2), repeated("x", 50'000)},
         "at most 100,000"},
        {"expect",
         {"Plant", "--test-kind", repeated("k", 201), "--quantity", "Pick up", "--max", "1A"},
         "at most 200"},
        {"export",
         {"--format", "pdf", "--output", "x.pdf", "--tested-by", repeated("d", 3000)},
         "at most 200"},
    };
    for (const Case& c : cases) {
        const RawResult result = raw(c.command, c.arguments);
        // The error is cut to 300 characters because some inputs run to 9000 characters and would
        // flood the failure output.
        EXPECT_EQ(result.exitCode, 1) << c.command << ": " << result.err.substr(0, 300);
        EXPECT_NE(result.err.find(c.bound), std::string::npos) << result.err.substr(0, 300);
    }
    EXPECT_EQ(assetList(), before);

    // The longest texts stay inside their boxes of a PDF: the header's values and the note under
    // its row wrap within a word too long for a line, and stop with an ellipsis.
    ASSERT_EQ(raw("assign", {longestPath, "--test", id}).exitCode, 0);
    const RawResult pdf =
        raw("export", {"--format", "pdf", "--asset", longestPath, "--output", "longest.pdf",
                       "--tested-by", repeated("t", library::kLongestName)});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    const QString text = pdfText(path("longest.pdf"));
    EXPECT_TRUE(text.contains("Asset notes")) << text.left(2000).toStdString();
    // A run of x's followed by U+2026 shows the note was cut at its box rather than printed in
    // full.
    EXPECT_TRUE(text.contains(QString(40, QChar('x')) + QChar(0x2026)))
        << "the note cut with an ellipsis";
    EXPECT_TRUE(text.contains("Sign-off"));
    // The longest path alone is 500 characters, so any extracted line of 400 or more means a text
    // was printed without wrapping.
    for (const QString& line : text.split('\n')) {
        EXPECT_LT(line.size(), 400)
            << "a text ran out of its box: " << line.left(100).toStdString();
    }
    // std::stoi throws if pdfInfo gives no Pages entry, which fails the test. The bound checks
    // that wrapped and cut texts did not spread the report over many pages.
    EXPECT_LE(std::stoi(pdfInfo(path("longest.pdf"))["Pages"].toStdString()), 3);
}

// Every test runs once per engine, with the engine's name from engineName in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, TextBoundsCommandsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
