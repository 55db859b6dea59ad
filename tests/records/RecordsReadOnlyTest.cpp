/*
 * Checks that a library whose folder cannot be written opens read-only, with every action that
 * changes it disabled, and that the window writes nothing to it. The parent run builds the library
 * with the varne command line. It then opens a window on it to show that each change is enabled
 * where writing is allowed, and records the folder's file list and the library's bytes. It reruns
 * this same test as a child program with the folder made read-only and an environment variable
 * naming the library. That variable sends the child into the read-only branch, and afterwards the
 * parent checks that the folder and the library are unchanged.
 */
#include "LibraryEngines.h"
#include "RecordsWindowFixture.h"
#include "library/RecordLibrary.h"
#include "records/RecordsWindow.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// Set in the child program that sees the library's folder read-only: the library to open.
constexpr const char* kReadOnlyLibrary = "VARNE_TEST_READ_ONLY_LIBRARY";

// Every action of the window that changes the library.
const char* const kChanges[] = {"import",    "newAsset",    "newAssetBelow",
                                "editAsset", "removeAsset", "assignTo",
                                "unassign",  "addNote",     "assessAgain"};

// The window on `library`, an asset chosen and every row selected: each change has what it
// works on.
void openChosen(records::RecordsWindow& window, const QString& library) {
    // An ASSERT here leaves only this helper, so the caller carries on with its checks even after
    // a failure.
    ASSERT_TRUE(window.openLibrary(library)) << window.messageBar().text().toStdString();
    window.show();
    // The asset tree can still be empty right after the window is shown, so choosing waits up to
    // five seconds for it to fill.
    ASSERT_TRUE(waitFor([&] { return !window.assetTree().assets().empty(); }, 5000));
    ASSERT_TRUE(window.assetTree().choose({records::AssetScope::Kind::Asset, "Plant A/CT 1"}));
    // Selecting every row gives the row-based actions, such as editing and unassigning, a
    // selection to work on.
    window.table().selectAll();
    QCoreApplication::processEvents();
}

class RecordsReadOnlyTest : public EngineTest {};

TEST_P(RecordsReadOnlyTest, AReadOnlyLibraryIsShownWithEveryChangeDisabled) {
    // The variable is set only for the child program, so the parent run skips this branch.
    if (const QByteArray library = qgetenv(kReadOnlyLibrary); !library.isEmpty()) {
        // The child: the folder cannot be written.
        records::RecordsWindow window;
        openChosen(window, QString::fromLocal8Bit(library));
        EXPECT_TRUE(window.library()->readOnly());
        EXPECT_TRUE(window.windowTitle().contains("(read-only)"))
            << window.windowTitle().toStdString();
        // The single import of madeDownload(0, 30) holds 30 tests.
        EXPECT_EQ(window.model().totalCount(), 30);
        for (const char* change : kChanges) {
            ASSERT_NE(window.action(change), nullptr) << change;
            EXPECT_FALSE(window.action(change)->isEnabled()) << change;
        }
        // Importing is still attempted directly, and its messages must say why it was refused.
        const QStringList imported = window.importFiles({QDir::current().filePath("a.bin")});
        EXPECT_TRUE(imported.join('\n').contains("is read-only"))
            << imported.join('\n').toStdString();
        return;
    }
    // Skips where the platform cannot make a folder read-only.
    if (const QString reason = ReadOnlyFolder::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    const auto varne = [this](const QStringList& arguments) {
        const ProcessResult result = runProgram(
            binaryPath("varne"), arguments + QStringList{"--library", libraryUrl()}, dir_.path());
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    };
    writeFile(path("a.bin"), [] {
        const auto payload = madeDownload(0, 30);
        return QByteArray(reinterpret_cast<const char*>(payload.data()),
                          static_cast<qsizetype>(payload.size()));
    }());
    varne({"import", "a.bin"});
    varne({"asset", "add", "Plant A/CT 1", "--kind", "ct"});
    varne({"assign", "Plant A/CT 1", "--kind", "CT Test"});

    // Where it may be written, every change has something to work on.
    {
        records::RecordsWindow window;
        openChosen(window, libraryUrl());
        EXPECT_FALSE(window.windowTitle().contains("read-only"));
        for (const char* change : kChanges) {
            EXPECT_TRUE(window.action(change)->isEnabled()) << change;
        }
    }
    // The folder's files, hidden ones included, and the library's bytes are kept so the parent can
    // show that the child wrote nothing.
    const QString folder = QFileInfo(libraryUrl()).path();
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QByteArray bytes = readFile(libraryUrl());

    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kReadOnlyLibrary, libraryUrl());
    const ProcessResult child = ReadOnlyFolder::run(
        folder, QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())},
        dir_.path(), environment);
    EXPECT_EQ(child.exitCode, 0) << child.out.constData() << child.err.constData();
    // A filter that matched nothing would also exit with 0, so the output must show that exactly
    // one test passed.
    EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.constData();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_EQ(readFile(libraryUrl()), bytes);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsReadOnlyTest, testing::Values(Engine::SQLite), engineName);

} // namespace
} // namespace varne::test
