// The records window's exports and PDF reports as their reader gets them: in the table's order,
// each row's asset said when the tests are of several, the filters in words, the day it was
// made, and the name under "Tested by" as the user gave it once.

#include "RecordsWindowFixture.h"
#include "library/FilterText.h"
#include "records/AssetTree.h"
#include "records/ColumnLayout.h"
#include "records/RecordTableModel.h"
#include "records/RecordsSettings.h"
#include "support/PdfFiles.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

class RecordsReportTest : public RecordsWindowFixture {
protected:
    // The IDs of the rows shown, in the table's order.
    QStringList shownIds() {
        QStringList ids;
        for (const QString& line : copiedRows()) {
            ids << line.section(" | ", 0, 0).trimmed();
        }
        return ids;
    }
    QStringList exportedIds(const QString& file) {
        QStringList ids;
        for (const auto& test : QJsonDocument::fromJson(readFile(file)).array()) {
            ids << test.toObject()["fingerprint"].toString().left(10);
        }
        return ids;
    }
};

TEST_P(RecordsReportTest, AnExportKeepsTheTablesOrder) {
    openFilled();
    QTableView& table = window_.table();
    struct Sort {
        int column;
        Qt::SortOrder order;
    };
    const Sort sorts[] = {
        {records::RecordTableModel::TestColumn, Qt::AscendingOrder},
        {records::RecordTableModel::AssetColumn, Qt::DescendingOrder},
        {records::RecordTableModel::ResultColumn, Qt::AscendingOrder},
        {records::RecordTableModel::TimeColumn, Qt::AscendingOrder},
        {records::RecordTableModel::TimeColumn, Qt::DescendingOrder},
    };
    for (const Sort& s : sorts) {
        table.sortByColumn(s.column, s.order);
        window_.model().waitForSort();
        const QStringList shown = shownIds();
        ASSERT_EQ(shown.size(), 50);
        table.clearSelection();
        ASSERT_TRUE(window_.exportTo(path("all.json")));
        EXPECT_EQ(exportedIds(path("all.json")), shown) << s.column << " " << s.order;

        // Some rows selected: they, in the table's order.
        table.clearSelection();
        for (const int row : {7, 2, 30}) {
            table.selectionModel()->select(window_.model().index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        ASSERT_TRUE(window_.exportTo(path("some.json")));
        EXPECT_EQ(exportedIds(path("some.json")), (QStringList{shown[2], shown[7], shown[30]}))
            << s.column << " " << s.order;
    }
}

TEST_P(RecordsReportTest, APdfOfTestsOfSeveralAssetsSaysEachRowsAssetAndItsFiltersInWords) {
    openFilled();
    records::RecordFilterBar& bar = window_.filterBar();
    bar.kindBox()->setCurrentIndex(bar.kindBox()->findText("CT Test"));
    QTableView& table = window_.table();
    table.sortByColumn(records::RecordTableModel::AssetColumn, Qt::DescendingOrder);
    window_.model().waitForSort();
    ASSERT_GT(window_.model().rowCount(), 20);
    // The first row is of the asset (sorted first), the last of none.
    const int last = window_.model().rowCount() - 1;
    ASSERT_EQ(window_.model().rowAt(0)->asset, "Plant A/CT 1");
    ASSERT_TRUE(window_.model().rowAt(last)->asset.isEmpty());
    table.selectRow(0);
    table.selectionModel()->select(window_.model().index(last, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(window_.exportTo(path("two.pdf"))) << window_.messageBar().text().toStdString();
    const QStringList lines = normalisedLines(pdfText(path("two.pdf")));
    QString missing;
    EXPECT_TRUE(containsInOrder(lines,
                                {"Filters kind \"CT Test\"; 2 selected tests", "Records 2",
                                 "Made " + QDate::currentDate().toString(Qt::ISODate),
                                 "Asset Plant A/CT 1", "Asset none"},
                                missing))
        << "missing " << missing.toStdString() << "\n"
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("--")) << "no command-line syntax";
}

TEST(FilterWordsTest, EachFilterInWords) {
    library::RecordFilter filter;
    EXPECT_EQ(library::FilterWords(filter), "");
    filter.since = QDate(2026, 11, 1);
    EXPECT_EQ(library::FilterWords(filter), "tested on or after 2026-11-01");
    filter.until = QDate(2026, 11, 30);
    EXPECT_EQ(library::FilterWords(filter), "tested 2026-11-01 to 2026-11-30");
    filter.since.reset();
    EXPECT_EQ(library::FilterWords(filter), "tested on or before 2026-11-30");
    filter.since = filter.until;
    filter.kind = "CT Test";
    filter.search = "ratio 13";
    filter.asset = "North/Bay 3";
    filter.verdict = assessment::Verdict::Fail;
    filter.onlyNew = true;
    filter.fingerprints = std::vector<std::string>{"a", "b", "c"};
    filter.limit = 10;
    EXPECT_EQ(library::FilterWords(filter),
              "tested on 2026-11-30; kind \"CT Test\"; with the words \"ratio 13\"; asset "
              "North/Bay 3 and the assets below it; verdict fail; new in the latest download; 3 "
              "selected tests; the newest 10");
    library::RecordFilter unassigned;
    unassigned.unassigned = true;
    EXPECT_EQ(library::FilterWords(unassigned), "of no asset");
}

TEST_P(RecordsReportTest, TheNameUnderTestedByIsAskedOnceAndKept) {
    openFilled();
    bool asked = false;
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        asked = true;
        dialog->setTextValue("Ann Tester (commissioning)");
        dialog->accept();
    });
    window_.action("testedBy")->trigger();
    ASSERT_TRUE(asked);
    EXPECT_EQ(records::RecordsSettings().testedBy(), "Ann Tester (commissioning)");

    // An asset's report has the sign-off block: signed with the name kept.
    ASSERT_TRUE(window_.assetTree().choose({records::AssetScope::Kind::Asset, "Plant A/CT 1"}));
    ASSERT_TRUE(window_.exportTo(path("asset.pdf")));
    const QString text = pdfText(path("asset.pdf"));
    EXPECT_TRUE(text.contains("Ann Tester (commissioning)")) << text.toStdString();
    EXPECT_TRUE(
        normalisedLines(text).contains("Filters asset Plant A/CT 1 and the assets below it"))
        << text.toStdString();
    records::RecordsSettings().setTestedBy({});
}

// Columns hidden and moved from the header's menu stay so for the engine's libraries, and Reset
// Columns puts them back as they came.
TEST_P(RecordsReportTest, ColumnsAreHiddenMovedKeptPerEngineAndReset) {
    // The settings are the test program's: no layout kept before this test, none left after.
    struct ForgetColumns {
        ForgetColumns() { forget(); }
        ~ForgetColumns() { forget(); }
        static void forget() {
            for (const char* engine : {"sqlite", "postgresql"}) {
                records::RecordsSettings().setColumnState(engine, {});
            }
        }
    } forgetColumns;
    openFilled();
    QHeaderView* header = window_.table().horizontalHeader();
    records::ColumnLayout& columns = window_.columns();
    const QByteArray first = header->saveState();
    EXPECT_TRUE(header->sectionsMovable());
    // The Result column follows the Test column at first.
    EXPECT_EQ(header->visualIndex(records::RecordTableModel::ResultColumn),
              header->visualIndex(records::RecordTableModel::TestColumn) + 1);

    // The header's menu lists the columns, each checked while shown.
    emit header->customContextMenuRequested(QPoint(5, 5));
    QMenu& menu = columns.menu();
    QAction* downloads = menu.findChild<QAction*>(
        QStringLiteral("column%1").arg(records::RecordTableModel::DownloadsColumn));
    ASSERT_NE(downloads, nullptr);
    EXPECT_TRUE(downloads->isChecked());
    downloads->trigger();
    menu.close();
    EXPECT_TRUE(header->isSectionHidden(records::RecordTableModel::DownloadsColumn));
    header->moveSection(header->visualIndex(records::RecordTableModel::IdColumn), 5);
    // The last column shown is never hidden.
    for (int c = 0; c < records::RecordTableModel::ColumnCount; ++c) {
        columns.setColumnShown(c, false);
    }
    EXPECT_EQ(header->count() - header->hiddenSectionCount(), 1);
    for (int c = 0; c < records::RecordTableModel::ColumnCount; ++c) {
        columns.setColumnShown(c, c != records::RecordTableModel::DownloadsColumn);
    }
    const QByteArray arranged = header->saveState();
    columns.save();

    // Kept for this engine: a window opened later on it shows them so.
    records::RecordsWindow later;
    ASSERT_TRUE(later.openLibrary(libraryUrl()));
    QHeaderView* laterHeader = later.table().horizontalHeader();
    EXPECT_TRUE(laterHeader->isSectionHidden(records::RecordTableModel::DownloadsColumn));
    EXPECT_EQ(laterHeader->visualIndex(records::RecordTableModel::IdColumn), 5);
    // The other engine's libraries keep their own.
    later.columns().useEngine(GetParam() == Engine::SQLite ? "postgresql" : "sqlite");
    EXPECT_FALSE(laterHeader->isSectionHidden(records::RecordTableModel::DownloadsColumn));

    // Reset Columns: as they came.
    window_.action("resetColumns")->trigger();
    EXPECT_FALSE(header->isSectionHidden(records::RecordTableModel::DownloadsColumn));
    EXPECT_EQ(header->visualIndex(records::RecordTableModel::IdColumn), 0);
    EXPECT_EQ(header->saveState(), first);
    EXPECT_NE(arranged, first);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsReportTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
