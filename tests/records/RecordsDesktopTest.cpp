// The records window on a real X server of a laptop's size (1366×768; CTest runs these under
// xvfb-run, the test "records_test.desktop"): the first window fits the screen, the Result
// column is in reach beside the detail pane, and keys typed into the real window (xdotool)
// reach the window's shortcuts from the search box. Elsewhere (the offscreen platform) they are
// skipped; what needs no X server is tested with the offscreen platform.

#include "RecordsWindowFixture.h"
#include "records/DownloadFromTester.h"
#include "records/MiddleElidingDelegate.h"
#include "records/RecordTableModel.h"
#include "records/ScreenFit.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(ScreenFitTest, TheFirstWindowTakesWhatTheScreenHasUpTo1280By780) {
    struct Case {
        QRect available;
        QSize wanted;
    };
    const QMargins frame(2, 30, 2, 2);
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QSize(1280, 780)},
        {QRect(0, 0, 1366, 768), QSize(1280, 736)},
        {QRect(0, 27, 1366, 741), QSize(1280, 709)}, // a panel at the top
        {QRect(0, 0, 1024, 600), QSize(1020, 568)},
    };
    for (const Case& c : cases) {
        const QRect fitted = records::FittedGeometry(records::kFirstWindowSize, c.available, frame);
        EXPECT_EQ(fitted.size(), c.wanted) << c.available.height();
        EXPECT_TRUE(c.available.contains(fitted.marginsAdded(frame))) << c.available.height();
    }
}

TEST(ElidedAssetPathTest, TheAssetsOwnNameStaysWholeAndTheNearestLevelsComeFirst) {
    const QFontMetrics metrics(QApplication::font());
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    struct Case {
        QString path;
        int width;
        QString shown;
    };
    const QString bay = "North Substation/Bay 3/Feeder relay";
    const QString yard = "North/Bay three of the yard/Feeder relay";
    const Case cases[] = {
        {bay, width(bay), bay},
        {bay, width("North Substation/…/Feeder relay") + 1, "…/Bay 3/Feeder relay"},
        {bay, width("…/Bay 3/Feeder relay") + 1, "…/Bay 3/Feeder relay"},
        {bay, width("…/Feeder relay") + 1, "…/Feeder relay"},
        // The top level where it costs none of the nearest levels.
        {yard, width("North/…/Feeder relay") + 1, "North/…/Feeder relay"},
        {"Feeder relay", width("Feeder relay"), "Feeder relay"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(records::ElidedAssetPath(c.path, metrics, c.width).toStdString(),
                  c.shown.toStdString())
            << c.path.toStdString() << " in " << c.width;
    }
    // Two feeder relays under different bays stay apart when the room allows one level more.
    const int room = width("…/Bay 3/Feeder relay") + 2;
    EXPECT_NE(records::ElidedAssetPath("North Substation/Bay 3/Feeder relay", metrics, room),
              records::ElidedAssetPath("North Substation/Bay 4/Feeder relay", metrics, room));
    // Less room than the name: its start is kept.
    const QString cut = records::ElidedAssetPath(bay, metrics, width("…/Feeder"));
    EXPECT_TRUE(cut.startsWith("…/Fe")) << cut.toStdString();
    EXPECT_LE(width(cut), width("…/Feeder"));
}

class RecordsDesktopTest : public RecordsWindowFixture {
protected:
    void SetUp() override {
        if (!onX11()) {
            GTEST_SKIP() << "needs an X server (CTest's records_test.desktop runs it)";
        }
        RecordsWindowFixture::SetUp();
    }
    // Where screenshots go when asked for (VARNE_RECORDS_SCREENSHOTS), to be looked at.
    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("VARNE_RECORDS_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QTest::qWait(200);
            window_.screen()->grabWindow(0).save(folder + "/" + name + ".png");
        }
    }
};

TEST_P(RecordsDesktopTest, TheFirstWindowFitsALaptopsScreenWithTheResultColumnInReach) {
    ASSERT_EQ(varne("import", {saveDownload("a.bin", 0, 30, 8), saveDownload("b.bin", 20, 30, 9)})
                  .exitCode,
              0);
    for (const char* asset :
         {"North Substation/Bay 3/Feeder relay", "North Substation/Bay 4/Feeder relay"}) {
        ASSERT_EQ(varne("asset", {"add", asset, "--kind", "relay"}).exitCode, 0);
    }
    ASSERT_EQ(varne("assign", {"North Substation/Bay 3/Feeder relay", "--kind", "Pick Up",
                               "--until", "2026-11-01"})
                  .exitCode,
              0);
    ASSERT_EQ(varne("assign", {"North Substation/Bay 4/Feeder relay", "--kind", "Pick Up",
                               "--since", "2026-11-02"})
                  .exitCode,
              0);
    openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    QTest::qWait(300);
    const QRect screen = window_.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window_.frameGeometry()))
        << window_.frameGeometry().width() << "×" << window_.frameGeometry().height() << " on "
        << screen.width() << "×" << screen.height();
    QStatusBar* status = window_.statusBar();
    ASSERT_TRUE(status->isVisible());
    const QRect statusOnScreen(status->mapToGlobal(QPoint(0, 0)), status->size());
    EXPECT_TRUE(screen.contains(statusOnScreen)) << statusOnScreen.bottom();

    // The Result column starts inside the table, the detail pane shown beside it.
    ASSERT_TRUE(window_.detailPane().isVisible());
    const QHeaderView* header = window_.table().horizontalHeader();
    const int resultAt = header->sectionViewportPosition(records::RecordTableModel::ResultColumn);
    const int viewport = window_.table().viewport()->width();
    EXPECT_GE(resultAt, 0);
    EXPECT_LE(resultAt + window_.table().fontMetrics().averageCharWidth() * 12, viewport)
        << "Result at " << resultAt << " of " << viewport;

    // The two feeder relays read apart in the table.
    window_.table().sortByColumn(records::RecordTableModel::AssetColumn, Qt::DescendingOrder);
    window_.model().waitForSort();
    shoot("records-1366x768");
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, QColor(0x7a, 0x7a, 0x7a));
    }
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark);
    QTest::qWait(300);
    shoot("records-1366x768-dark");
    QApplication::setPalette(before);
}

// xdotool types into the real window as a user does: the keys go through the X server, the
// input method and Qt's shortcut map, which a test's synthetic events skip.
TEST_P(RecordsDesktopTest, KeysTypedIntoTheSearchBoxReachTheWindowsShortcuts) {
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xdotool.isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    }
    openFilled();
    QLineEdit* search = window_.filterBar().searchBox();
    search->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return search->hasFocus(); }, 2000));
    const QString id = QString::number(window_.winId());
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.start(xdotool, arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        // The window's events keep running while xdotool types.
        EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        QTest::qWait(200);
    };
    run({"windowfocus", "--sync", id});
    run({"type", "--delay", "20", "curve"});
    ASSERT_TRUE(waitFor([&] { return search->text() == "curve"; }, 3000))
        << search->text().toStdString();

    QSignalSpy exported(window_.action("export"), &QAction::triggered);
    QString dialogTitle;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    closer.start();
    run({"key", "--clearmodifiers", "ctrl+e"});
    ASSERT_TRUE(waitFor([&] { return exported.count() == 1 && !dialogTitle.isEmpty(); }, 5000))
        << "Ctrl+E in the search box opens the export";
    EXPECT_EQ(dialogTitle, "Export Tests");
    EXPECT_EQ(search->text(), "curve");

    QSignalSpy reloaded(window_.action("reload"), &QAction::triggered);
    search->setFocus(Qt::OtherFocusReason);
    run({"key", "--clearmodifiers", "F5"});
    EXPECT_TRUE(waitFor([&] { return reloaded.count() == 1; }, 3000)) << "F5 reloads";
    EXPECT_FALSE(window_.tester().running()) << "F5 never starts a download";
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsDesktopTest, testing::Values(Engine::SQLite), engineName);

} // namespace
} // namespace varne::test
