/*
 * Drives the records window through its filter bar, table, menus, drag and drop and tester
 * download, and checks each visible result against the varne command-line program run on the same
 * library, comparing the copied table rows with the lines that history, export or show print. The
 * engine-parameterised suites run once on SQLite and once on PostgreSQL, with the fixture
 * supplying the window, the library and helpers such as openFilled, copiedRows and varne.
 * RecordsDownloadTest instead builds its own window inside a temporary working directory whose
 * port file names a simulated tester process. Sorts on some columns finish off the window's
 * thread, so tests call waitForSort before reading rows, and downloads are waited for until the
 * tester stops running. The remaining tests cover libraries that fail to open, a damaged SQLite
 * file, the plot's palette colours and the order in which the start library is chosen.
 */
#include "LibraryEngines.h"
#include "MadeTests.h"
#include "RecordsWindowFixture.h"
#include "base/ShippedDefaults.h"
#include "library/RecordLibrary.h"
#include "records/CurvePlotWidget.h"
#include "records/DownloadFromTester.h"
#include "records/LibraryChoice.h"
#include "records/LibraryWatcher.h"
#include "records/MessageBar.h"
#include "records/OpenLibraryDialog.h"
#include "records/RecordDetailPane.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "report/image/ReportImageBuilder.h"
#include "report/model/KneePoint.h"
#include "support/DemoReport.h"
#include "support/PdfFiles.h"
#include "support/PostgresServer.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace varne::test {
namespace {

// A named subclass, so that the engine-parameterised tests below and their instantiation share one
// suite; every member and helper comes from RecordsWindowFixture.
class RecordsWindowTest : public RecordsWindowFixture {};

// Each case sets one filter, or several, through the window and runs varne history with the
// matching options; the shown rows, their count and the status line must all agree with it.
TEST_P(RecordsWindowTest, EachFilterShowsTheRowsOfItsCommandLineTwin) {
    openFilled();
    records::RecordFilterBar& bar = window_.filterBar();
    // Ctrl+F must move the focus to the search box, which is checked before typing; Return then
    // applies the text.
    const auto search = [&](const QString& text) {
        QTest::keyClick(&window_, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(bar.searchBox()->hasFocus());
        QTest::keyClicks(bar.searchBox(), text);
        QTest::keyClick(bar.searchBox(), Qt::Key_Return);
    };
    // Picks the kind by its shown text, so each case's text must be an entry of the box.
    const auto kind = [&](const QString& text) {
        bar.kindBox()->setFocus();
        bar.kindBox()->setCurrentIndex(bar.kindBox()->findText(text));
    };
    // The date is set before the check box is clicked, so the filter is switched on with the
    // case's date rather than with whatever the edit held before.
    const auto since = [&](QDate day) {
        bar.sinceEdit()->setDate(day);
        QTest::mouseClick(bar.sinceCheck(), Qt::LeftButton);
    };
    const auto until = [&](QDate day) {
        bar.untilEdit()->setDate(day);
        QTest::mouseClick(bar.untilCheck(), Qt::LeftButton);
    };
    // Pairs the command-line options of varne history with the action that sets the same filter in
    // the window.
    struct Case {
        QStringList twin;
        std::function<void()> set;
    };
    // The first case sets nothing and is matched against plain history; "no such test" expects no
    // rows; the last one combines kind, words and both date bounds.
    const Case cases[] = {
        {{}, [] {}},
        {{"--search", "excitation"}, [&] { search("excitation"); }},
        {{"--search", "ct 2026-11-02"}, [&] { search("ct 2026-11-02"); }},
        {{"--search", "PICK up: 3.5"}, [&] { search("PICK up: 3.5"); }},
        {{"--search", "no such test"}, [&] { search("no such test"); }},
        {{"--kind", "CT Test"}, [&] { kind("CT Test"); }},
        {{"--since", "2026-11-02"}, [&] { since(QDate(2026, 11, 2)); }},
        {{"--until", "2026-11-01"}, [&] { until(QDate(2026, 11, 1)); }},
        {{"--new"}, [&] { QTest::mouseClick(bar.newCheck(), Qt::LeftButton); }},
        {{"--kind", "CT Test", "--search", "curve", "--since", "2026-11-02", "--until",
          "2026-11-02"},
         [&] {
             kind("CT Test");
             search("curve");
             since(QDate(2026, 11, 2));
             until(QDate(2026, 11, 2));
         }},
    };
    for (const Case& c : cases) {
        // Filters are cleared before each case, or the previous case's filter would still narrow
        // the rows.
        window_.action("clearFilters")->trigger();
        c.set();
        const ProcessResult history = varne("history", c.twin);
        ASSERT_EQ(history.exitCode, 0) << history.err.constData();
        const QStringList expected = lines(history.out);
        // Compared as joined strings, so a failure prints both row lists whole, followed by the
        // options that were used.
        EXPECT_EQ(copiedRows().join('\n').toStdString(), expected.join('\n').toStdString())
            << c.twin.join(' ').toStdString();
        EXPECT_EQ(window_.model().rowCount(), expected.size());
        // The status wording depends on the count: three rows read "3 tests shown of 50", one row
        // reads "1 test shown of 50"; 50 is the number of tests openFilled leaves in the library.
        EXPECT_TRUE(window_.statusText().startsWith(QStringLiteral("%1 test%2 shown of 50")
                                                        .arg(expected.size())
                                                        .arg(expected.size() == 1 ? "" : "s")))
            << window_.statusText().toStdString();
    }
}

// The value box is the twin of --value; a malformed range is not taken and says why.
TEST_P(RecordsWindowTest, TheValueBoxShowsTheRowsOfValue) {
    openFilled();
    records::RecordFilterBar& bar = window_.filterBar();
    // selectAll first, so that the typed range replaces the one before it instead of being
    // appended to it.
    const auto typeValue = [&](const QString& text) {
        bar.valueBox()->setFocus();
        bar.valueBox()->selectAll();
        QTest::keyClicks(bar.valueBox(), text);
        QTest::keyClick(bar.valueBox(), Qt::Key_Return);
    };
    // Runs history with the given options and compares its lines with the window's copied rows.
    const auto shows = [&](const QStringList& twin) {
        const ProcessResult history = varne("history", twin);
        ASSERT_EQ(history.exitCode, 0) << history.err.constData();
        EXPECT_EQ(copiedRows().join('\n').toStdString(),
                  lines(history.out).join('\n').toStdString())
            << twin.join(' ').toStdString();
    };
    // An upper bound only, a lower bound in milliamperes with the name cased differently, and a
    // two-sided range; the window and varne get the same text each time.
    const QStringList ranges{"Pick up=..3A", "pick UP=3000mA..", "Pick up=2A..4.5A"};
    for (const QString& range : ranges) {
        window_.action("clearFilters")->trigger();
        typeValue(range);
        EXPECT_TRUE(bar.valueBox()->problem().isEmpty());
        shows({"--value", range});
    }
    // These are the rows of the last range; they must be a proper part of the 50, or a change to
    // them could not be seen.
    const int before = window_.model().rowCount();
    EXPECT_GT(before, 0);
    EXPECT_LT(before, 50);
    // The unknown unit is refused: the box's problem names it and the rows of the previous range
    // stay shown.
    typeValue("Pick up=4X..");
    EXPECT_TRUE(bar.valueBox()->problem().contains("unknown unit")) << "says why";
    EXPECT_EQ(window_.model().rowCount(), before) << "the range before it stays";
    // Clearing the filters empties both the value box and its problem and brings back all 50 rows.
    window_.action("clearFilters")->trigger();
    EXPECT_TRUE(bar.valueBox()->text().isEmpty());
    EXPECT_TRUE(bar.valueBox()->problem().isEmpty());
    EXPECT_EQ(window_.model().rowCount(), 50);
}

TEST_P(RecordsWindowTest, TheSearchBoxFindsATestByItsIdOrAPrefixAsVarneShowDoes) {
    openFilled();
    const auto search = [&](const QString& text) {
        window_.filterBar().searchBox()->clear();
        QTest::keyClicks(window_.filterBar().searchBox(), text);
        QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_Return);
    };
    // Row 7 is an arbitrary test; column 0 holds its ten-character ID, and its fingerprint is kept
    // to find it again later.
    const QString fingerprint = window_.model().rowAt(7)->fingerprint;
    const QString id = window_.model().data(window_.model().index(7, 0)).toString();
    ASSERT_EQ(id.size(), 10);
    // The ID, the ID in capitals, the whole fingerprint, and the ID with a blank after its sixth
    // character are each searched as varne history searches them.
    for (const QString& typed : {id, id.toUpper(), fingerprint, id.left(6) + " " + id.mid(6)}) {
        search(typed);
        EXPECT_EQ(copiedRows(), lines(varne("history", {"--search", typed}).out))
            << typed.toStdString();
    }
    search(id);
    // The exact ID narrows to that one test, and varne show accepts the same ID and prints its
    // fingerprint.
    ASSERT_EQ(window_.model().rowCount(), 1);
    EXPECT_EQ(window_.model().rowAt(0)->fingerprint, fingerprint);
    const ProcessResult shown = varne("show", {id});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
    EXPECT_TRUE(shown.out.contains(fingerprint.toUtf8()));

    // Six digits, the shortest ID varne show takes: every test whose ID starts with them.
    search(id.left(6));
    // Each row found by the six-digit prefix must have a fingerprint starting with it, so the ID
    // is the head of the fingerprint.
    ASSERT_GE(window_.model().rowCount(), 1);
    for (int row = 0; row < window_.model().rowCount(); ++row) {
        EXPECT_TRUE(window_.model().rowAt(row)->fingerprint.startsWith(id.left(6)));
    }
    // Five digits are compared only with history's result, not checked as a prefix.
    search(id.left(5));
    EXPECT_EQ(copiedRows(), lines(varne("history", {"--search", id.left(5)}).out))
        << "fewer digits are searched as text only";
}

// Sorted off the window's thread, the first page shows first and the pages below it follow:
// every row is in its place (all of them not assessed, so in the test order).
TEST_P(RecordsWindowTest, PagesBelowAnOrderReadOffTheWindowsThreadFollowInPlace) {
    QStringList downloads;
    // Fifteen downloads of thirty tests each, starting thirty apart, give the 450 rows checked
    // below.
    for (int i = 0; i < 15; ++i) {
        downloads << saveDownload(QStringLiteral("d%1.bin").arg(i), i * 30, 30, i % 24);
    }
    ASSERT_EQ(varne("import", downloads).exitCode, 0);
    openWindow();
    // waitForSort blocks until every page of the off-thread sort is in, so copiedRows sees the
    // whole sorted list.
    window_.table().sortByColumn(records::RecordTableModel::VerdictColumn, Qt::AscendingOrder);
    window_.model().waitForSort();
    const QStringList rows = copiedRows();
    EXPECT_EQ(rows.size(), 450);
    EXPECT_EQ(rows, lines(varne("history", {}).out));
}

TEST_P(RecordsWindowTest, ColumnsSortAndTheFilterStays) {
    openFilled();
    QTest::keyClicks(window_.filterBar().searchBox(), "ct");
    QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_Return);
    // history prints newest first, so its reversed lines are the ascending time order.
    const QStringList newestFirst = lines(varne("history", {"--search", "ct"}).out);
    QStringList oldestFirst = newestFirst;
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    QTableView& table = window_.table();
    // The time sort is compared at once, without waitForSort, so it must complete on the window's
    // thread.
    table.sortByColumn(records::RecordTableModel::TimeColumn, Qt::AscendingOrder);
    EXPECT_EQ(copiedRows(), oldestFirst);
    // A column other than the time or the ID is read off the window's thread.
    table.sortByColumn(records::RecordTableModel::TestColumn, Qt::AscendingOrder);
    // sorting() is true as soon as the sort is asked for and false once waitForSort returns.
    EXPECT_TRUE(window_.model().sorting());
    window_.model().waitForSort();
    EXPECT_FALSE(window_.model().sorting());
    const QStringList byTest = copiedRows();
    ASSERT_EQ(byTest.size(), newestFirst.size());
    // Checks each neighbouring pair: test names in case-folded ascending order, and within equal
    // names the later date first, compared as text.
    for (int i = 1; i < byTest.size(); ++i) {
        // Each row is "ID | verdict | date | test | result", as varne history prints it.
        const QString before = byTest[i - 1].section(" | ", 3, 3).toCaseFolded();
        const QString after = byTest[i].section(" | ", 3, 3).toCaseFolded();
        EXPECT_LE(before, after) << i;
        if (before == after) { // then the newest first
            EXPECT_GT(byTest[i - 1].section(" | ", 2, 2), byTest[i].section(" | ", 2, 2)) << i;
        }
    }
    table.sortByColumn(records::RecordTableModel::TimeColumn, Qt::DescendingOrder);
    EXPECT_EQ(copiedRows(), newestFirst);
    // A sort asked for and then another along an index: the first one's late read is dropped.
    table.sortByColumn(records::RecordTableModel::TestColumn, Qt::AscendingOrder);
    table.sortByColumn(records::RecordTableModel::TimeColumn, Qt::DescendingOrder);
    // The time sort along the index is done at once, so nothing is pending even though the
    // test-column read has not come back.
    EXPECT_FALSE(window_.model().sorting());
    window_.model().waitForSort();
    EXPECT_EQ(copiedRows(), newestFirst) << "the sort's late read is not shown over it";

    // Sorted by the test, the library read again (another program's change): the rows stay
    // until the sorted ones are read off the window's thread, and the test current then stays.
    table.sortByColumn(records::RecordTableModel::TestColumn, Qt::AscendingOrder);
    window_.model().waitForSort();
    table.selectRow(3);
    window_.action("reload")->trigger();
    // The reload starts a new off-thread read; meanwhile the table still holds the earlier sorted
    // rows.
    EXPECT_TRUE(window_.model().sorting());
    EXPECT_EQ(copiedRows(), byTest);
    // A row chosen while they are read is the one kept.
    table.selectRow(5);
    // The fingerprint is taken before the read ends; after it, the current row is looked up and
    // must be the same test.
    const QString current = window_.model().rowAt(5)->fingerprint;
    window_.model().waitForSort();
    EXPECT_EQ(copiedRows(), byTest);
    EXPECT_EQ(window_.model().rowAt(table.currentIndex().row())->fingerprint, current);

    // A filter changed meanwhile: no rows of the earlier filter are shown while its own are read,
    // then they show in the order asked for, the first one current.
    table.sortByColumn(records::RecordTableModel::AssetColumn, Qt::DescendingOrder);
    window_.filterBar().searchBox()->clear();
    QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_Return);
    EXPECT_TRUE(window_.model().sorting());
    // No rows are shown while the new filter's rows are read, rather than the earlier filter's.
    EXPECT_EQ(window_.model().rowCount(), 0);
    window_.model().waitForSort();
    EXPECT_FALSE(window_.model().sorting());
    const QStringList all = lines(varne("history", {}).out);
    ASSERT_EQ(window_.model().rowCount(), all.size());
    // Assets must be in case-folded descending order for every pair, and the first row becomes
    // current.
    for (int i = 1; i < window_.model().rowCount(); ++i) {
        EXPECT_GE(window_.model().rowAt(i - 1)->asset.toCaseFolded(),
                  window_.model().rowAt(i)->asset.toCaseFolded())
            << i;
    }
    EXPECT_EQ(table.currentIndex().row(), 0);
}

TEST_P(RecordsWindowTest, AnExportEqualsVarneExportWithTheTwinOptionsAndPrintGivesItsPages) {
    openFilled();
    records::RecordFilterBar& bar = window_.filterBar();
    // The kind is chosen without giving the box focus; the search then adds the words, and twin
    // holds the same two filters for varne.
    bar.kindBox()->setCurrentIndex(bar.kindBox()->findText("CT Test"));
    QTest::keyClicks(bar.searchBox(), "2026-11-02");
    QTest::keyClick(bar.searchBox(), Qt::Key_Return);
    const QStringList twin{"--kind", "CT Test", "--search", "2026-11-02"};
    ASSERT_GT(window_.model().rowCount(), 2);
    // CSV and JSON exports must equal, byte for byte, what varne export prints to its output for
    // the same filters.
    for (const char* format : {"csv", "json"}) {
        const QString file = path(QStringLiteral("window.%1").arg(format));
        ASSERT_TRUE(window_.exportTo(file)) << window_.messageBar().text().toStdString();
        const ProcessResult exported = varne("export", QStringList{"--format", format} + twin);
        ASSERT_EQ(exported.exitCode, 0) << exported.err.constData();
        EXPECT_EQ(readFile(file).toStdString(), exported.out.toStdString()) << format;
    }
    // The PDFs are compared by their extracted text; varne's own PDF is first checked to hold the
    // curve title and the filter description, so an empty extraction cannot pass.
    ASSERT_TRUE(window_.exportTo(path("window.pdf")));
    ASSERT_EQ(varne("export", QStringList{"--format", "pdf", "--output", path("varne.pdf")} + twin)
                  .exitCode,
              0);
    const QString expectedText = pdfText(path("varne.pdf"));
    ASSERT_TRUE(expectedText.contains("Excitation Curve"));
    ASSERT_TRUE(expectedText.contains("kind \"CT Test\"; with the words \"2026-11-02\""))
        << expectedText.toStdString();
    EXPECT_EQ(pdfText(path("window.pdf")).toStdString(), expectedText.toStdString());

    // Printing to a PDF printer must give the same text as the export and, through pdfInfo, the
    // same page count.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("printed.pdf"));
    ASSERT_TRUE(window_.printTo(printer));
    EXPECT_EQ(pdfText(path("printed.pdf")).toStdString(), expectedText.toStdString());
    EXPECT_EQ(pdfInfo(path("printed.pdf"))["Pages"], pdfInfo(path("varne.pdf"))["Pages"]);

    // Two selected rows: only they are written.
    QTableView& table = window_.table();
    // Rows 0 and 2 are selected, leaving row 1 out, so the export must write only selected rows
    // and in table order.
    table.selectRow(0);
    table.selectionModel()->select(window_.model().index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(window_.exportTo(path("selected.json")));
    const QJsonArray selected = QJsonDocument::fromJson(readFile(path("selected.json"))).array();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].toObject()["fingerprint"].toString(),
              window_.model().rowAt(0)->fingerprint);
    EXPECT_EQ(selected[1].toObject()["fingerprint"].toString(),
              window_.model().rowAt(2)->fingerprint);
    // An unknown file extension is refused and no file is left behind.
    EXPECT_FALSE(window_.exportTo(path("selected.txt")));
    EXPECT_FALSE(QFile::exists(path("selected.txt")));
}

TEST_P(RecordsWindowTest, DroppedFilesAreImportedWithTheirCountsAndShown) {
    // a.bin holds tests 0 to 29; b.bin starts at 20 with thirty tests, so ten overlap and twenty
    // are new, 50 in all.
    ASSERT_EQ(varne("import", {saveDownload("a.bin", 0, 30, 8)}).exitCode, 0);
    openWindow();
    const QString b = saveDownload("b.bin", 20, 30, 9);
    // A hundred-byte file, too short to be a report image.
    writeFile(path("short.bin"), QByteArray(100, '\x01'));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(path("short.bin"))});
    const QPoint at = window_.rect().center();
    // A drag of file URLs is accepted on entering the window.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop imports every file and tells each one's result in the message bar, the good one's
    // counts and the short one's reason.
    QApplication::sendEvent(&window_, &drop);
    const QString told = window_.messageBar().text();
    EXPECT_TRUE(told.contains("b.bin: 30 tests, 20 new")) << told.toStdString();
    EXPECT_TRUE(told.contains("short.bin: not a complete report image")) << told.toStdString();
    EXPECT_EQ(window_.model().rowCount(), 50);
    EXPECT_EQ(copiedRows(), lines(varne("history", {}).out));

    // A drag carrying only text is not accepted.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_P(RecordsWindowTest, ASecondProgramsDownloadAppearsWithinFiveSeconds) {
    ASSERT_EQ(varne("import", {saveDownload("a.bin", 0, 30, 8)}).exitCode, 0);
    openWindow();
    window_.table().selectRow(4);
    const QString current = window_.model().rowAt(4)->fingerprint;
    ASSERT_EQ(window_.model().rowCount(), 30);
    // varne imports b.bin while the window is open, so the window learns of it only by watching
    // the library.
    ASSERT_EQ(varne("import", {saveDownload("b.bin", 20, 30, 9)}).exitCode, 0);
    QElapsedTimer clock;
    clock.start();
    // Polls until all 50 rows show, giving up after five seconds.
    ASSERT_TRUE(waitFor([&] { return window_.model().rowCount() == 50; }, 5000))
        << window_.model().rowCount();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(copiedRows(), lines(varne("history", {}).out));
    EXPECT_TRUE(window_.statusText().startsWith("50 tests shown of 50"));
}

TEST_P(RecordsWindowTest, TheCurrentTestIsShownInFullWithItsCurvePlotted) {
    // The demo payload's bytes are written to a file so that varne can import it like a download.
    const auto payload = demoPayload();
    writeFile(path("demo.bin"), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                           static_cast<qsizetype>(payload.size())));
    ASSERT_EQ(varne("import", {path("demo.bin")}).exitCode, 0);
    openWindow();
    QTest::keyClicks(window_.filterBar().searchBox(), "excitation");
    QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_Return);
    ASSERT_EQ(window_.model().rowCount(), 1);
    records::RecordDetailPane& pane = window_.detailPane();
    // The excitation test is the only match; its report text must read exactly as shown.
    EXPECT_EQ(pane.reportText().toStdString(),
              "CT Test\nExcitation Curve\n2024-05-14 10:26:41\n"
              "0.005A/20.100V   0.010A/45.300V\n"
              "0.020A/82.600V   0.040A/121.800V\n"
              "0.080A/148.900V   0.150A/163.200V\n"
              "0.300A/172.500V   0.600A/178.900V   "); // blanks as the report has them
    EXPECT_TRUE(pane.showsPlot());
    // The plot is shown along with the knee-point line worked out from the curve, and one download
    // row.
    EXPECT_EQ(pane.kneeText(), "Knee point (IEC 61869-2): 138.4 V at 0.0622 A");
    EXPECT_EQ(pane.downloadRows(), 1);

    window_.action("clearFilters")->trigger();
    // The pick-up test has no curve, so no plot is shown; its report begins with the pick-up value
    // and three quantity rows are listed.
    QTest::keyClicks(window_.filterBar().searchBox(), "pick 1.002a");
    QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_Return);
    ASSERT_EQ(window_.model().rowCount(), 1);
    EXPECT_FALSE(pane.showsPlot());
    EXPECT_EQ(pane.quantityRows(), 3);
    EXPECT_TRUE(
        pane.reportText().startsWith("Pick Up\n AC-I1\n2024-05-14 08:14:05\nPick up:  1.002A"))
        << pane.reportText().toStdString();
}

// File > Open Library: a location typed with blanks around it opens that library; the libraries
// opened before are offered; Cancel, or nothing typed, keeps the library open.
TEST_P(RecordsWindowTest, OpenLibraryOpensTheLocationTypedAndOffersTheRecentOnes) {
    openFilled();
    const QString other = path("other.sqlite");
    // A second library of five tests, made by varne at its own location.
    ASSERT_EQ(varneOn(other, "import", {saveDownload("c.bin", 0, 5, 10)}).exitCode, 0);
    // The dialog is modal, so triggering the action blocks; the single shot fires inside the
    // dialog's own event loop, types the location and accepts or rejects it, and shown records
    // that the dialog was really found.
    const auto answer = [&](const QString& typed, bool open) {
        bool shown = false;
        QTimer::singleShot(200, [&] {
            auto* dialog =
                qobject_cast<records::OpenLibraryDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = true;
            auto* box = dialog->findChild<QComboBox*>();
            ASSERT_NE(box, nullptr);
            // The library currently open must be among the offered locations.
            EXPECT_NE(
                box->findText(QString::fromStdString(location().describe()), Qt::MatchContains),
                -1);
            box->setEditText(typed);
            if (open) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        window_.action("openLibrary")->trigger();
        EXPECT_TRUE(shown) << typed.toStdString();
    };
    struct Case {
        QString typed;
        bool open;
        int rows; // the tests shown after
    };
    // Cancelling keeps the 50 rows; accepting only blanks keeps them too; accepting the other
    // location padded with blanks opens it, showing its five tests.
    const Case cases[] = {
        {"  " + other + "  ", false, 50}, // cancelled
        {"   ", true, 50},                // nothing typed
        {"  " + other + "  ", true, 5},
    };
    for (const Case& c : cases) {
        answer(c.typed, c.open);
        EXPECT_EQ(window_.model().rowCount(), c.rows) << c.typed.toStdString() << c.open;
    }
    // The window's title begins with the opened location, without the blanks that were typed.
    EXPECT_TRUE(window_.windowTitle().startsWith(other)) << window_.windowTitle().toStdString();
}

// Every TEST_P above runs once per engine, with engineName naming each run.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsWindowTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// The window in a working directory of its own whose port file names the simulated tester, as a
// technician's folder names a tester on an adapter that discovery does not know.
class RecordsDownloadTest : public EngineTest {
protected:
    // The window reads its Configure folder relative to the working directory, so the directory is
    // changed before the window is made and restored in TearDown.
    void SetUp() override {
        EngineTest::SetUp();
        // A simulator without a device path would leave the port file naming nothing.
        ASSERT_FALSE(simulator_.devicePath().isEmpty());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path().toStdString());
        std::filesystem::create_directories("Configure");
        std::filesystem::copy_file(ShippedConfigureDirectory(VARNE_BUILD_BIN_DIR) /
                                       "Varne_wordlabel.abl",
                                   "Configure/Varne_wordlabel.abl");
        // The port file names the simulator's device between its start and end markers.
        writeFile(path("Configure/Varne_Com.txt"),
                  "COMSTART\n" + simulator_.devicePath().toUtf8() + "\nCOMEND\n");
        window_ = std::make_unique<records::RecordsWindow>();
        // The library does not exist yet: the window says so, and the download makes it.
        EXPECT_FALSE(window_->openLibrary(libraryUrl()));
        window_->show();
        // Lets the shown window handle its pending events before a test drives it.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first, so that it closes while the working directory is still the
        // test's.
        window_.reset();
        std::filesystem::current_path(previous_);
    }

    // Downloads from the tester with the report `output` as the Tester menu chooses it.
    void download(const char* output) {
        // The action chosen by name, output_ followed by txt or library, sets the report output
        // for the next download.
        window_->action(QStringLiteral("output_") + output)->trigger();
        QAction* get = window_->action("downloadFromTester");
        ASSERT_TRUE(get->isEnabled()) << "the tester is found by its port file";
        get->trigger();
        ASSERT_TRUE(window_->tester().running());
        // Both assertions pass only when the download actually starts and then ends within fifteen
        // seconds.
        ASSERT_TRUE(waitFor([&] { return !window_->tester().running(); }, 15000));
    }

    // Runs varne in the test's directory against the window's library, so its relative files land
    // where the window's do.
    ProcessResult varne(const QString& command, const QStringList& arguments) {
        return runProgram(binaryPath("varne"),
                          QStringList{command, "--library", libraryUrl()} + arguments, dir_.path());
    }

    // The demo tester's download told (its text report, its 29 new tests), its tests shown
    // ("new in the latest download") and every one of them selected.
    void expectTheDemoDownloadShownAndSelected() {
        const QString told = window_->messageBar().text();
        EXPECT_TRUE(told.contains("Text report saved as ")) << told.toStdString();
        EXPECT_TRUE(told.contains("Library: 29 tests in this download, 29 new."))
            << told.toStdString();
        EXPECT_TRUE(window_->filterBar().newCheck()->isChecked());
        // The new-tests filter is switched on, so exactly the 29 downloaded tests are shown.
        ASSERT_EQ(window_->model().rowCount(), 29);
        EXPECT_EQ(window_->table().selectionModel()->selectedRows().size(), 29);
    }

    SimulatorProcess simulator_;
    std::filesystem::path previous_;
    std::unique_ptr<records::RecordsWindow> window_;
};

TEST_P(RecordsDownloadTest, ADownloadWritesItsReportAddsItsTestsAndSelectsThem) {
    download("txt");
    // The text report and one raw download file are written under the working directory's report
    // folder.
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), expectedDemoTextReport());
    EXPECT_EQ(QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files).size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectTheDemoDownloadShownAndSelected());
    // The shown rows match varne history's tests that are new in the latest download.
    EXPECT_EQ(copiedRowsOf(*window_), lines(varne("history", {"--new"}).out));

    // Only the library: no report file is written, the tests that are there already add nothing.
    QFile::remove(path("Varne_Report/Varne_Report.txt"));
    download("library");
    EXPECT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));
    EXPECT_TRUE(window_->messageBar().text().contains("Library: 29 tests in this download, 0 new."))
        << window_->messageBar().text().toStdString();
    // The raw download is still saved with the library-only output, making two files.
    EXPECT_EQ(QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files).size(), 2);
    // With the new filter still on and nothing new, the table is empty.
    EXPECT_EQ(window_->model().rowCount(), 0) << "nothing new in the latest download";
}

// With the library open before the download, sorted by a column whose rows are read off the
// window's thread: every test it added is selected once its rows are in, and stays selected
// after the window has next looked for other programs' downloads.
TEST_P(RecordsDownloadTest, EveryTestADownloadAddsStaysSelected) {
    const auto earlier = madeDownload(0, 12);
    writeFile(path("earlier.bin"), QByteArray(reinterpret_cast<const char*>(earlier.data()),
                                              static_cast<qsizetype>(earlier.size())));
    // The library exists before the download this time, so the window opens it.
    ASSERT_EQ(varne("import", {path("earlier.bin")}).exitCode, 0);
    ASSERT_TRUE(window_->openLibrary(libraryUrl()));
    window_->table().sortByColumn(records::RecordTableModel::VerdictColumn, Qt::AscendingOrder);
    window_->model().waitForSort();
    // A row is selected before downloading; after it, the selection is the download's tests
    // instead.
    window_->table().selectRow(3);

    download("library");
    // The download's rows arrive through the verdict sort's off-thread read, so the test waits for
    // it before counting.
    window_->model().waitForSort();
    ASSERT_EQ(window_->model().rowCount(), 29);
    EXPECT_EQ(window_->table().selectionModel()->selectedRows().size(), 29);
    // Waits one check interval of the library watcher plus a second, so that it has looked at the
    // library at least once.
    QTest::qWait(records::LibraryWatcher::kCheckIntervalMs + 1000);
    EXPECT_EQ(window_->model().rowCount(), 29);
    EXPECT_EQ(window_->table().selectionModel()->selectedRows().size(), 29)
        << "a later look at the library keeps the selection";
}

// The tester's reply (5120 bytes at 38400 baud, about 1.3 s) is read, its report written and its
// tests added on the download's own thread: the window's thread keeps turning all the while, and
// the tests show, selected, once the download has ended.
TEST_P(RecordsDownloadTest, TheWindowKeepsTurningWhileTheTesterReplies) {
    // At ten bits per byte the 5120-byte reply takes 5120 × 10 × 1000 / 38400 ≈ 1333 ms.
    constexpr qint64 kReplyMs = qint64{5120} * 10 * 1000 / 38400;
    window_->action("output_txt")->trigger();
    QAction* get = window_->action("downloadFromTester");
    ASSERT_TRUE(get->isEnabled()) << "the tester is found by its port file";
    QSignalSpy progress(&window_->tester(), &records::DownloadFromTester::progress);
    QElapsedTimer took;
    QElapsedTimer sinceTurn;
    qint64 largestGap = 0;
    // Ticks every 10 ms and keeps the longest gap between ticks; a window thread that was blocked
    // during the download would show as one long gap.
    QTimer turn;
    turn.setInterval(10);
    QObject::connect(&turn, &QTimer::timeout,
                     [&] { largestGap = std::max(largestGap, sinceTurn.restart()); });
    took.start();
    sinceTurn.start();
    turn.start();
    get->trigger();
    ASSERT_TRUE(window_->tester().running());
    // While a download runs, its action is disabled and a second call to downloadFromTester is
    // refused.
    EXPECT_FALSE(get->isEnabled()) << "one download at a time";
    EXPECT_FALSE(window_->downloadFromTester()) << "one download at a time";
    ASSERT_TRUE(waitFor([&] { return !window_->tester().running(); }, 15000));
    turn.stop();
    // The time since the last tick counts too, in case the thread stood still at the very end.
    largestGap = std::max(largestGap, sinceTurn.elapsed());

    // The reply came at the line's pace, and the window heard of it as it came.
    EXPECT_GE(took.elapsed(), kReplyMs);
    // The progress signal carries the bytes received and the bytes expected; its last emission
    // must have both equal.
    ASSERT_GE(progress.count(), 3);
    EXPECT_EQ(progress.last().at(0).toULongLong(), progress.last().at(1).toULongLong())
        << "the whole reply";
    // The longest gap must stay under half the reply time, about 666 ms.
    EXPECT_LT(largestGap, kReplyMs / 2) << "the window stood still while the tester replied";

    ASSERT_NO_FATAL_FAILURE(expectTheDemoDownloadShownAndSelected());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
    EXPECT_TRUE(get->isEnabled()) << "the tester is there for the next download";
}

// The window closed while the tester replies: the download is abandoned, nothing of it written,
// and its port closed, so that the next window downloads from the same tester. The tester holds
// its reply for a while in its middle, so that the window is surely closed before it ends.
TEST_P(RecordsDownloadTest, AWindowClosedDuringADownloadAbandonsItAndFreesThePort) {
    // A second simulator that pauses partway through its reply, named in a rewritten port file.
    SimulatorProcess pausing({"--fault", "pause=0.6"});
    ASSERT_FALSE(pausing.devicePath().isEmpty());
    writeFile(path("Configure/Varne_Com.txt"),
              "COMSTART\n" + pausing.devicePath().toUtf8() + "\nCOMEND\n");
    window_->action("output_txt")->trigger();
    QSignalSpy progress(&window_->tester(), &records::DownloadFromTester::progress);
    window_->action("downloadFromTester")->trigger();
    // Waits until some bytes of the reply have arrived, then destroys the window mid-download.
    ASSERT_TRUE(waitFor(
        [&] { return !progress.isEmpty() && progress.last().at(0).toULongLong() > 0; }, 10000));
    window_.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no busy cursor is left behind";
    EXPECT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));
    EXPECT_TRUE(QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files).isEmpty());

    // The tester sends the rest of the reply no one reads, its pause within it, before the
    // next window asks.
    QTest::qWait(2000);
    window_ = std::make_unique<records::RecordsWindow>();
    window_->openLibrary(libraryUrl());
    window_->show();
    QCoreApplication::processEvents();
    // The new window downloads from the same tester, and its 29 tests are all new, so the
    // abandoned download added nothing to the library.
    download("txt");
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), expectedDemoTextReport());
    const QString told = window_->messageBar().text();
    EXPECT_TRUE(told.contains("Library: 29 tests in this download, 29 new.")) << told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsDownloadTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// A library that cannot be opened is told with its reason, and left exactly as it was.
class FailingLibraryTest : public testing::Test {
protected:
    QTemporaryDir dir_;
    // A window that no test opens a library in before the cases.
    records::RecordsWindow window_;
};

TEST_F(FailingLibraryTest, IsToldWithItsReasonAndLeftUntouched) {
    ASSERT_TRUE(dir_.isValid());
    const QString foreign = dir_.filePath("foreign.sqlite");
    {
        // Each connection lives in its own scope, so that the database object is gone before
        // removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE invoices (id INTEGER)");
        db.close();
    }
    QSqlDatabase::removeDatabase("foreign");
    const QString newer = dir_.filePath("newer.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(newer);
        ASSERT_TRUE(db.open());
        // A version table holding a version the window refuses as newer than its own.
        QSqlQuery(db).exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
        QSqlQuery(db).exec("INSERT INTO schema_version VALUES (99)");
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    // A file with the SQLite header text followed by filler, which cannot be read as a database.
    writeFile(dir_.filePath("damaged.sqlite"),
              QByteArray("SQLite format 3") + QByteArray(4000, 'x'));
    struct Case {
        QString location;
        const char* reason;
    };
    // Each location is paired with words its error message must hold: a missing file, a damaged
    // file, a table of another kind, a newer schema, a server that refuses the connection, and a
    // location too short to use.
    const Case cases[] = {
        {dir_.filePath("missing/records.sqlite"), "does not exist"},
        {dir_.filePath("damaged.sqlite"), "cannot be"},
        {foreign, "is not a record library"},
        {newer, "was written by a newer program"},
        {"postgresql://nobody@127.0.0.1:1/none", "cannot be opened"},
        {"postgresql://", "not a library location"},
    };
    for (const Case& c : cases) {
        // The file's bytes before the attempt, to prove the failed open changed nothing.
        const QByteArray before = readFile(c.location);
        EXPECT_FALSE(window_.openLibrary(c.location)) << c.location.toStdString();
        EXPECT_TRUE(window_.messageBar().text().contains(c.reason))
            << c.location.toStdString() << ": " << window_.messageBar().text().toStdString();
        EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
        EXPECT_EQ(window_.model().rowCount(), 0);
        EXPECT_TRUE(window_.statusText().startsWith("No library open"));
        EXPECT_EQ(readFile(c.location), before) << c.location.toStdString();
    }
    // Opening the missing location must not create its folder.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("missing")));
}

// Noise over the leaf pages of the tests' own rows (every other one after the first few): the
// counts, read from the indexes, stand; the rows of many tests do not.
void damageTestRows(const QString& file) {
    std::vector<qint64> pages;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pages");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery leaves(db);
        // SQLite's dbstat table lists every page of the records table; only its leaf pages are
        // taken, in page order.
        ASSERT_TRUE(leaves.exec("SELECT pageno FROM dbstat WHERE name = 'records' AND "
                                "pagetype = 'leaf' ORDER BY pageno"));
        while (leaves.next()) {
            pages.push_back(leaves.value(0).toLongLong());
        }
    }
    // The connection is removed only after its scope has ended.
    QSqlDatabase::removeDatabase("pages");
    // More than twenty leaves are needed, so that overwriting half of them from the fifth onward
    // hits many tests.
    ASSERT_GT(pages.size(), 20u);
    QFile library(file);
    ASSERT_TRUE(library.open(QIODevice::ReadWrite));
    // SQLite pages are numbered from one, so page n begins at (n − 1) × 4096 bytes, given this
    // page size.
    constexpr qint64 kPageSize = 4096;
    for (std::size_t i = 4; i < pages.size(); i += 2) {
        ASSERT_TRUE(library.seek((pages[i] - 1) * kPageSize));
        ASSERT_EQ(library.write(QByteArray(kPageSize, '\x5a')), kPageSize);
    }
}

// A library whose file was damaged after it was made: the window says that it is damaged, and
// shows no rows rather than those read up to the damage.
TEST_F(FailingLibraryTest, ADamagedLibraryShowsNoTableButItsDamage) {
    ASSERT_TRUE(dir_.isValid());
    const QString file = dir_.filePath("records.sqlite");
    {
        std::string error;
        const auto location = library::ParseLibraryLocation(file.toStdString(), error);
        ASSERT_TRUE(location) << error;
        // The library holds one download of 4000 tests, enough to fill many leaf pages; it is
        // closed at the end of the scope before being damaged.
        library::RecordLibrary library(*location, library::RecordLibrary::Access::Write);
        library.addDownload(varne::test::madeDownload(1), madeTests(0, 4000));
    }
    damageTestRows(file);
    // A failed ASSERT in damageTestRows returns only from that function, so the test checks for it
    // here.
    if (HasFatalFailure()) {
        return;
    }
    const QByteArray before = readFile(file);
    window_.openLibrary(file);
    // Waits for the read to end and the rows to be cleared, up to five seconds.
    waitFor([&] { return window_.model().rowCount() == 0; }, 5000);
    EXPECT_TRUE(window_.messageBar().text().contains("the library is damaged: "))
        << window_.messageBar().text().toStdString();
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
    EXPECT_EQ(window_.model().rowCount(), 0);
    EXPECT_TRUE(copiedRowsOf(window_).isEmpty());
    // Reading the damaged library must not write to it.
    EXPECT_EQ(readFile(file), before);
}

// The plot in the window's palette: its most common colour is the palette's base, and its lines
// and labels stand out from it, on a light desktop and on a dark one.
TEST(CurvePlotWidgetTest, IsDrawnInThePalettesColoursLightOrDark) {
    // The same eight current/voltage points as the demo report's excitation curve.
    const std::vector<CurvePoint> points{{0.005f, 20.1f}, {0.01f, 45.3f},  {0.02f, 82.6f},
                                         {0.04f, 121.8f}, {0.08f, 148.9f}, {0.15f, 163.2f},
                                         {0.3f, 172.5f},  {0.6f, 178.9f}};
    for (const bool dark : {false, true}) {
        QPalette palette;
        // A light and a dark palette, each with text far from its base in lightness.
        palette.setColor(QPalette::Base, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white));
        palette.setColor(QPalette::Text,
                         dark ? QColor(0xE8, 0xE8, 0xE8) : QColor(0x10, 0x10, 0x10));
        palette.setColor(QPalette::Window,
                         dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xEF, 0xEF, 0xEF));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
        palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
        records::CurvePlotWidget plot;
        plot.setPalette(palette);
        plot.resize(520, 320);
        // The curve and its knee point are worked out as the detail pane does before being drawn.
        plot.setCurve(UsableCurveSamples(points), FindKneePoint(points));
        const QImage image = plot.grab().toImage();
        std::map<QRgb, int> counts;
        int standingOut = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                ++counts[colour.rgb()];
                // Counts pixels whose lightness differs from the base's by more than 0.5 of the
                // full range.
                standingOut += std::abs(colour.lightnessF() -
                                        palette.color(QPalette::Base).lightnessF()) > 0.5;
            }
        }
        // The most frequent colour over the whole grabbed image must be the palette's base.
        const auto common =
            std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(QColor(common->first), palette.color(QPalette::Base))
            << (dark ? "dark" : "light");
        // More than 500 such pixels show that the lines and labels can be seen against the base.
        EXPECT_GT(standingOut, 500) << (dark ? "dark" : "light");
    }
}

TEST(LibraryChoiceTest, OptionThenEnvironmentThenLastOpenedThenTheDefault) {
    struct Case {
        std::optional<std::string> option;
        const char* environment;
        std::string last;
        std::string expected;
    };
    // The option wins over everything; then the environment; then the last library opened; and an
    // unset or empty environment with no last library falls back to the default.
    const Case cases[] = {
        {"/a/opt.sqlite", "/a/env.sqlite", "/a/last.sqlite", "/a/opt.sqlite"},
        {std::nullopt, "/a/env.sqlite", "/a/last.sqlite", "/a/env.sqlite"},
        {std::nullopt, nullptr, "/a/last.sqlite", "/a/last.sqlite"},
        {std::nullopt, nullptr, "", "/work/Varne_Report/records.sqlite"},
        {std::nullopt, "", "", "/work/Varne_Report/records.sqlite"},
    };
    for (const Case& c : cases) {
        // nullptr stands for an unset variable, an empty string for a set but empty one.
        if (c.environment != nullptr) {
            qputenv(library::kLibraryEnvironmentVariable, c.environment);
        } else {
            qunsetenv(library::kLibraryEnvironmentVariable);
        }
        std::string error;
        const auto chosen = records::ChooseStartLibrary(c.option, c.last,
                                                        "/work/Varne_Report/records.sqlite", error);
        ASSERT_TRUE(chosen.has_value()) << error;
        EXPECT_EQ(chosen->file.string(), c.expected);
    }
    // Unset at the end, so that no later test starts with the last case's value.
    qunsetenv(library::kLibraryEnvironmentVariable);
}

} // namespace
} // namespace varne::test
