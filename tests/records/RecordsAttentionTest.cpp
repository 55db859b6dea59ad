// Why a test failed and which assets want attention, where the window's user looks: the verdict
// cell's tooltip, the detail pane's checks and the asset tree's states.
#include "RecordsWindowFixture.h"
#include "library/Assets.h"
#include "records/AssetTree.h"
#include "records/AssetTreeModel.h"
#include "records/DueListDock.h"
#include "records/RecordDetailPane.h"
#include "records/RecordTableModel.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QTableView>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

using records::AssetScope;
using records::AssetTreeModel;

// The lines of one section of `varne show`, without their indent.
QStringList showSection(const QByteArray& shown, const QString& title) {
    QStringList out;
    bool inside = false;
    for (const QString& line : QString::fromUtf8(shown).split('\n')) {
        if (line == title + ':') {
            inside = true;
        } else if (inside && line.startsWith("  ")) {
            out << line.mid(2);
        } else if (inside) {
            break;
        }
    }
    return out;
}

class RecordsAttentionTest : public RecordsWindowFixture {};

// A relay whose pick-ups above 8 A fail one of its two rules: a failed test says which check
// failed in its verdict's tooltip and its detail pane (the failed check first, marked by a word);
// the relay, its bay and its plant show it failed in the tree.
TEST_P(RecordsAttentionTest, AFailedTestSaysWhichCheckFailedAndItsAssetsShowFailed) {
    openFilled();
    const QString relay = "Plant A/Bay 2/Relay";
    ASSERT_EQ(varne("asset", {"add", relay, "--kind", "relay", "--interval", "12"}).exitCode, 0);
    for (const QStringList& rule : {QStringList{"--min", "0A"}, QStringList{"--max", "8A"}}) {
        ASSERT_EQ(
            varne("expect",
                  QStringList{relay, "--test-kind", "pick up", "--quantity", "pick up"} + rule)
                .exitCode,
            0);
    }
    ASSERT_EQ(varne("assign", {relay, "--kind", "Pick Up"}).exitCode, 0);
    window_.action("reload")->trigger();
    window_.waitForAssetReads();

    const records::RecordTableModel& model = window_.model();
    int failedRow = -1;
    for (int row = 0; row < model.rowCount() && failedRow < 0; ++row) {
        if (model.rowAt(row)->verdict == "fail") {
            failedRow = row;
        }
    }
    ASSERT_GE(failedRow, 0);
    const QString id = model.rowAt(failedRow)->fingerprint.left(10);
    const QStringList assessment = showSection(varne("show", {id}).out, "Assessment");
    ASSERT_EQ(assessment.size(), 3) << assessment.join('\n').toStdString();
    const QString passed = assessment[1];
    const QString failed = assessment[2];
    ASSERT_TRUE(passed.endsWith(": pass") && failed.contains(": fail (above the maximum"))
        << assessment.join('\n').toStdString();

    // Each failed test's tooltip lists its failed check; the others' say their verdict.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString tip = model.index(row, records::RecordTableModel::VerdictColumn)
                                .data(Qt::ToolTipRole)
                                .toString();
        if (row == failedRow) {
            EXPECT_EQ(tip, "fail\n" + failed);
        } else if (model.rowAt(row)->verdict == "fail") {
            EXPECT_TRUE(tip.startsWith("fail\nPick up ") && tip.count('\n') == 1)
                << tip.toStdString();
        } else {
            EXPECT_EQ(tip, model.rowAt(row)->verdict);
        }
    }

    window_.table().selectRow(failedRow);
    const records::RecordDetailPane& pane = window_.detailPane();
    EXPECT_EQ(pane.checkLines(), (QStringList{"FAIL  " + failed, "pass  " + passed}));
    EXPECT_TRUE(pane.verdictText().startsWith("Verdict: fail, assessed "))
        << pane.verdictText().toStdString();

    // The relay failed, and so did what lies above it; the CTs of the plant want nothing.
    const AssetTreeModel& tree = window_.assetTree().assets();
    struct Node {
        QString path;
        QString state;
    };
    const Node nodes[] = {
        {"Plant A", "failed"},
        {"Plant A/Bay 2", "failed"},
        {relay, "failed"},
        {"Plant A/CT 1", ""},
    };
    for (const Node& n : nodes) {
        const QModelIndex node = tree.indexOf({AssetScope::Kind::Asset, n.path});
        ASSERT_TRUE(node.isValid()) << n.path.toStdString();
        const QModelIndex state = node.siblingAtColumn(AssetTreeModel::StateColumn);
        EXPECT_EQ(state.data().toString(), n.state) << n.path.toStdString();
        EXPECT_EQ(state.data(Qt::DecorationRole).value<QIcon>().isNull(), n.state.isEmpty());
        // In the palette's own text colour, failed in bold as well as in its word.
        EXPECT_FALSE(state.data(Qt::ForegroundRole).isValid());
        EXPECT_EQ(state.data(Qt::FontRole).value<QFont>().bold(), n.state == "failed");
    }
    EXPECT_TRUE(tree.indexOf({AssetScope::Kind::Asset, "Plant A"})
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("State: failed, below it: " + relay +
                              " (the latest pick up test failed, 2026-11-03)"));

    // The due list puts the failed relay first, saying what failed.
    window_.action("dueList")->trigger();
    const records::DueListModel& due = window_.dueList().model();
    ASSERT_GE(due.rowCount(), 1);
    const QModelIndex first = due.index(0, records::DueListModel::StateColumn);
    EXPECT_EQ(first.data().toString(), "failed");
    EXPECT_EQ(first.siblingAtColumn(records::DueListModel::PathColumn).data().toString(), relay);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), "failed: the latest pick up test failed");
    EXPECT_TRUE(first.data(Qt::FontRole).value<QFont>().bold());
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsAttentionTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

library::AssetOverview overview(std::int64_t id, std::optional<std::int64_t> parent,
                                const std::string& path) {
    library::AssetOverview o;
    o.asset.id = id;
    o.asset.parentId = parent;
    o.asset.path = path;
    return o;
}

library::AssetOverview withInterval(library::AssetOverview o, std::optional<QDate> due) {
    o.asset.intervalMonths = 12;
    o.due = due;
    o.countsFrom = due ? std::optional(due->addMonths(-12)) : std::nullopt;
    o.neverTested = !due;
    return o;
}

// A node shows the most pressing state of its own and the assets below it: failed, never tested,
// overdue, due within the due list's days; the states follow the due window.
TEST(AssetTreeStates, ANodeShowsTheMostPressingStateOfItselfAndBelowIt) {
    std::vector<library::AssetOverview> assets{
        overview(1, std::nullopt, "P"),
        overview(2, 1, "P/Bay A"),
        withInterval(overview(3, 2, "P/Bay A/Relay"), QDate(2026, 12, 1)),
        overview(4, 1, "P/Bay B"),
        withInterval(overview(5, 4, "P/Bay B/Relay"), QDate(2027, 1, 20)),
        withInterval(overview(6, 1, "P/CT"), std::nullopt),
        withInterval(overview(7, std::nullopt, "Q"), QDate(2027, 1, 20)),
        overview(8, 7, "Q/Meter"),
    };
    assets[7].failed = library::FailedKinds{QDate(2026, 11, 5), {"ct", "winding"}};
    AssetTreeModel model(AssetTreeModel::Rows::AssetsOnly);
    model.setDueWindow(QDate(2027, 1, 10), 30);
    model.setAssets(assets, 0, 0);
    const auto stateOf = [&model](const char* path) {
        return model.indexOf({AssetScope::Kind::Asset, path})
            .siblingAtColumn(AssetTreeModel::StateColumn)
            .data()
            .toString();
    };
    struct Case {
        const char* path;
        const char* within30;
        const char* within0;
    };
    const Case cases[] = {
        {"P", "never tested", "never tested"},
        {"P/Bay A", "overdue", "overdue"},
        {"P/Bay A/Relay", "overdue", "overdue"},
        {"P/Bay B", "due", ""},
        {"P/Bay B/Relay", "due", ""},
        {"P/CT", "never tested", "never tested"},
        {"Q", "failed", "failed"},
        {"Q/Meter", "failed", "failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stateOf(c.path), c.within30) << c.path;
    }
    const auto tipOf = [&model](const char* path) {
        return model.indexOf({AssetScope::Kind::Asset, path}).data(Qt::ToolTipRole).toString();
    };
    EXPECT_TRUE(tipOf("Q").endsWith(
        "\nState: failed, below it: Q/Meter (the latest tests of ct and winding failed, "
        "2026-11-05)"))
        << tipOf("Q").toStdString();
    EXPECT_TRUE(tipOf("P").endsWith("\nState: never tested, below it: P/CT (no test counts for "
                                    "its due date)"))
        << tipOf("P").toStdString();
    EXPECT_TRUE(tipOf("P/Bay A/Relay").endsWith("\nState: overdue (due 2026-12-01)"))
        << tipOf("P/Bay A/Relay").toStdString();
    model.setDueWindow(QDate(2027, 1, 10), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(stateOf(c.path), c.within0) << c.path;
    }
}

} // namespace
} // namespace varne::test
