/*
 * Runs XdgDocumentOpener against shell scripts named xdg-mime and xdg-open, which the fixture
 * writes into a temporary directory that is the only entry on PATH. SetUp replaces PATH and
 * TearDown restores it. Each case rewrites the scripts and calls Open on a path containing a
 * space. It then checks the outcome and, where xdg-open counted, the argument that script wrote to
 * the "opened" file.
 */
#include "report/desktop/XdgDocumentOpener.h"

#include "DocxFiles.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace varne {
namespace {

namespace fs = std::filesystem;

// Runs the opener with PATH holding only the given stand-ins for xdg-mime and xdg-open.
class XdgDocumentOpenerTest : public ::testing::Test {
protected:
    // PATH is process-wide, so it is saved here and restored in TearDown; an unset PATH is
    // restored as empty.
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", directory_.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    // owner_all makes the script executable for the user running the tests.
    void script(const std::string& name, const std::string& body) const {
        const auto path = directory_.path() / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    std::string openedArgument() const {
        std::ifstream in(directory_.path() / "opened");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::TemporaryDirectory directory_;
    std::string savedPath_;
};

TEST_F(XdgDocumentOpenerTest, AsksForAnApplicationThenOpensAndTellsHowItWent) {
    struct Case {
        std::string xdgMime; // empty: not installed
        std::string xdgOpen;
        OpenOutcome outcome;
    };
    // Only shell built-ins: PATH holds nothing else.
    const std::string records =
        "printf '%s' \"$1\" > '" + (directory_.path() / "opened").string() + "'; ";
    // When xdg-mime is missing or prints no application, the outcome is NoApplication whatever
    // xdg-open would do; when an application is named, a missing xdg-open still means
    // NoApplication, and otherwise xdg-open's exit status decides between Opened and Failed.
    const std::vector<Case> cases = {
        {"", "", OpenOutcome::NoApplication},
        {"exit 0", records + "exit 0", OpenOutcome::NoApplication},
        {"echo libreoffice-writer.desktop", "", OpenOutcome::NoApplication},
        {"echo libreoffice-writer.desktop", records + "exit 0", OpenOutcome::Opened},
        {"echo libreoffice-writer.desktop", records + "exit 4", OpenOutcome::Failed},
    };
    const fs::path document = directory_.path() / "My Report.docx";
    for (const auto& c : cases) {
        // Scripts and the record file from the previous case are removed first, so a case without
        // a script really has none.
        fs::remove(directory_.path() / "xdg-mime");
        fs::remove(directory_.path() / "xdg-open");
        fs::remove(directory_.path() / "opened");
        if (!c.xdgMime.empty()) {
            script("xdg-mime", c.xdgMime);
        }
        if (!c.xdgOpen.empty()) {
            script("xdg-open", c.xdgOpen);
        }
        XdgDocumentOpener opener;
        EXPECT_EQ(opener.Open(document), c.outcome) << c.xdgMime << " / " << c.xdgOpen;
        if (c.outcome != OpenOutcome::NoApplication) {
            // The path, space included, reaches xdg-open as one argument.
            EXPECT_EQ(openedArgument(), document.string());
        }
    }
}

} // namespace
} // namespace varne
