// The records window's assets, driven as a user drives them, each compared with the command
// that does the same: the tree with `varne history --asset`, the editor with `varne asset`,
// "Assign to..." and rows dropped on the tree with `varne assign`, a note with `varne show`, the
// due list with `varne due`, an asset's export with `varne export --asset`, the verdicts and
// "Assess Again" with `varne history --verdict` and `varne assess`.

#include "RecordsWindowFixture.h"
#include "library/Assets.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "records/AssetEditorDialog.h"
#include "records/AssetTree.h"
#include "records/AssignDialog.h"
#include "records/DriftPlotDock.h"
#include "records/DueListDock.h"
#include "records/ExpectationDialog.h"
#include "records/LibraryChanges.h"
#include "records/MessageBar.h"
#include "records/NoteDialog.h"
#include "records/RecordDetailPane.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "records/UndoCommands.h"
#include "support/PdfFiles.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace varne::test {
namespace {

using records::AssetScope;

// Acts on the modal dialogs that actions open (each runs its own event loop until closed): each
// act waits for a dialog of its type, in order.
class ModalDialogs {
public:
    // The timer only starts when an act is queued; every 20 ms it looks for the modal dialog on
    // top. Timers keep firing inside a dialog's own exec loop, which is how the acts reach a
    // dialog while the action that opened it is still blocked.
    ModalDialogs() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    }

    // Acts must be queued before the action that opens the dialog is triggered, since the trigger
    // does not return until the dialog closes. The type is checked with qobject_cast, so an act
    // only runs on a dialog of its class or a subclass. Each call restarts the 10 s clock and the
    // timer.
    template <class Dialog> void next(std::function<void(Dialog&)> act) {
        acts_.push_back(
            {[](QWidget* modal) { return qobject_cast<Dialog*>(modal) != nullptr; },
             [act = std::move(act)](QWidget* modal) { act(*qobject_cast<Dialog*>(modal)); }});
        clock_.start();
        timer_.start();
    }

    // True when every act has run; forgets those that did not.
    bool done() {
        // Emptiness is read before the queue is cleared, so a caller learns whether every act ran.
        // Acts left over are dropped so that a later step does not run them on a dialog meant for
        // something else.
        const bool all = acts_.empty();
        acts_.clear();
        timer_.stop();
        return all;
    }

private:
    // One queued act: a test of the dialog's type and the code run on it once the test holds.
    struct Act {
        std::function<bool(QWidget*)> fits;
        std::function<void(QWidget*)> run;
    };

    // Only the front act is tried. A visible modal dialog of another type is left alone, so an
    // unexpected dialog stalls the queue until it closes or the clock runs out.
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A widget that is modal but not yet shown is skipped, so the act does not click buttons
        // of a dialog that has not yet entered its loop.
        if (!acts_.empty() && modal != nullptr && modal->isVisible() && acts_.front().fits(modal)) {
            // Taken first: an act may open a dialog of its own, acted on meanwhile.
            const std::function<void(QWidget*)> run = std::move(acts_.front().run);
            // The function was moved out first because pop_front destroys the Act; running the
            // moved copy keeps the act's code alive for the whole call.
            acts_.pop_front();
            run(modal);
        }
        // The 10 s limit counts from the last act queued. It stops the polling when a dialog never
        // comes, and done() then reports false.
        if (acts_.empty() || clock_.elapsed() > 10000) {
            timer_.stop();
        }
    }

    // Polls for the active modal dialog while acts are waiting.
    QTimer timer_;
    // Started by each next(), giving the acts queued since then 10 s to find their dialogs.
    QElapsedTimer clock_;
    // Acts in the order the dialogs are expected; only the front one is ever matched.
    std::deque<Act> acts_;
};

// The assertion makes the test fail and returns without clicking when OK is disabled, so the
// dialog is not closed by this helper in that case.
void clickOk(QDialogButtonBox& buttons) {
    QPushButton* ok = buttons.button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
}

// Every asset of a library with its fields, one a line.
QStringList assetFields(const library::LibraryLocation& location) {
    // Opened for reading only, so the comparison changes nothing in the library it reads.
    library::RecordLibrary library(location, library::RecordLibrary::Access::Read);
    QStringList out;
    // Each asset's fields are joined with " | " in a fixed order. An interval of none shows as
    // "-", so "Plant B" with six months gives a line ending in " | 6 | " followed by its notes.
    for (const library::AssetOverview& o : library::ListAssets(library, std::nullopt)) {
        const library::Asset& a = o.asset;
        out << QString::fromStdString(
            a.path + " | " + a.kind + " | " + a.maker + " | " + a.model + " | " + a.serial + " | " +
            (a.intervalMonths ? std::to_string(*a.intervalMonths) : "-") + " | " + a.notes);
    }
    return out;
}

// The lines of one section of `varne show`, without their indent.
QStringList showSection(const QByteArray& shown, const QString& title) {
    // For the title "Notes" the line "Notes:" opens the section. Each following line indented by
    // two spaces is taken without them, and the first line without that indent ends it. A section
    // missing from the text gives an empty list.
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
    // The command writes a single "none" for an empty section; it is returned as an empty list so
    // it can be compared with a pane that shows no lines.
    if (out == QStringList{"none"}) {
        out.clear();
    }
    return out;
}

// Run once for each engine given to INSTANTIATE_TEST_SUITE_P. The twin and the dialog queue live
// with each test's fixture.
class RecordsAssetsTest : public RecordsWindowFixture {
protected:
    // The same library again, as SQLite: what the window does to its library the commands do
    // to this one.
    void fillTwin() {
        // The twin is always an SQLite file, whatever engine the window's library uses. Its
        // import, asset and assignment are the steps expectSameAsTwin later depends on, so both
        // libraries must start out alike.
        twin_ = path("twin/records.sqlite");
        // ASSERT inside a void helper only ends this function; callers go on even when the twin
        // could not be filled.
        ASSERT_EQ(varneOn(twin_, "import", {path("a.bin"), path("b.bin")}).exitCode, 0);
        ASSERT_EQ(varneOn(twin_, "asset", {"add", "Plant A/CT 1", "--kind", "ct"}).exitCode, 0);
        ASSERT_EQ(
            varneOn(twin_, "assign", {"Plant A/CT 1", "--kind", "CT Test", "--since", "2026-11-02"})
                .exitCode,
            0);
    }

    // Runs a command on the twin, as the window did on its library; gives what it printed.
    QString onTwin(const QString& command, const QStringList& arguments) {
        // EXPECT rather than ASSERT, so a failing command is recorded with its error output while
        // the test keeps going. The output is trimmed so it can be compared with the window's
        // message bar text.
        const ProcessResult twin = varneOn(twin_, command, arguments);
        EXPECT_EQ(twin.exitCode, 0) << twin.err.constData();
        return QString::fromUtf8(twin.out).trimmed();
    }

    // Runs a command on both libraries.
    void onBoth(const QString& command, const QStringList& arguments) {
        // varne() acts on the window's library, varneOn() on the twin. The window does not see
        // this change until it reads its library again, which the tests do with the reload action.
        const ProcessResult own = varne(command, arguments);
        EXPECT_EQ(own.exitCode, 0) << own.err.constData();
        onTwin(command, arguments);
    }

    // Three views must agree: the asset list the command prints, each asset's fields read straight
    // from the library, and the whole test history. The step name tells which phase of a test
    // broke the agreement.
    void expectSameAsTwin(const char* step) {
        EXPECT_EQ(lines(varne("asset", {"list"}).out), lines(varneOn(twin_, "asset", {"list"}).out))
            << step;
        std::string error;
        EXPECT_EQ(assetFields(location()),
                  assetFields(*library::ParseLibraryLocation(twin_.toStdString(), error)))
            << step;
        EXPECT_EQ(lines(varne("history", {}).out), lines(varneOn(twin_, "history", {}).out))
            << step;
    }

    // Clicks a node of the tree, opening the nodes above it as a user does.
    void clickNode(const AssetScope& scope) {
        // A node under a collapsed parent has no visible rectangle, so every level above is
        // expanded first. The view is scrolled so the click lands inside the viewport; the final
        // assertion shows the click chose the node.
        records::AssetTree& tree = window_.assetTree();
        const QModelIndex node = tree.assets().indexOf(scope);
        ASSERT_TRUE(node.isValid()) << scope.path.toStdString();
        for (QModelIndex above = node.parent(); above.isValid(); above = above.parent()) {
            tree.expand(above);
        }
        tree.scrollTo(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
        ASSERT_EQ(tree.chosen(), scope);
    }

    // The filled library with Plant A/Relay holding every pick-up test, checked against at most
    // 8 A, and an empty Plant B; the drift plot shown.
    void openWithRelay() {
        // The assignment and the rule are made by the command, behind the window's back, and
        // assessed at once so the verdicts are stored before the window reads them again.
        openFilled();
        ASSERT_EQ(varne("asset", {"add", "Plant A/Relay"}).exitCode, 0);
        ASSERT_EQ(varne("asset", {"add", "Plant B"}).exitCode, 0);
        ASSERT_EQ(varne("assign", {"Plant A/Relay", "--kind", "Pick Up"}).exitCode, 0);
        ASSERT_EQ(varne("expect", {"Plant A/Relay", "--test-kind", "pick up", "--quantity",
                                   "pick up", "--max", "8A"})
                      .exitCode,
                  0);
        ASSERT_EQ(varne("assess", {"--asset", "Plant A/Relay"}).exitCode, 0);
        // Reload makes the window read the changes made by the commands; waitForAssetReads lets
        // the tree see the two new assets before any node is clicked.
        window_.action("reload")->trigger();
        window_.waitForAssetReads();
        // Shows the drift plot dock; no asset is chosen yet.
        window_.action("driftPlot")->trigger();
    }

    // Lets the window run until the drift plot has read the series of the asset chosen.
    void waitForDrift() {
        // Gives the dock 10 s to finish reading the chosen asset's series; the test fails if it is
        // still loading then.
        ASSERT_TRUE(waitFor([&] { return !window_.driftPlot().loading(); }, 10000));
    }

    // Selects rows first..last of the table as a click and a shift-click do.
    QStringList selectRows(int first, int last) {
        // Column 1 supplies the point to click. Each row is scrolled into view before its click,
        // since visualRect of a row out of view lies outside the viewport. The shift-click extends
        // the selection from the first row.
        QTableView& table = window_.table();
        const auto at = [&](int row) {
            return table.visualRect(window_.model().index(row, 1)).center();
        };
        table.scrollTo(window_.model().index(first, 1));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at(first));
        table.scrollTo(window_.model().index(last, 1));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(last));
        QStringList ids;
        // Ids are taken in row order, first..last, so selectRows(20, 24) returns five ids in the
        // table's order.
        for (int row = first; row <= last; ++row) {
            ids << QString::fromStdString(ShortId(window_.model().rowAt(row)->fingerprint));
        }
        // The selection must hold exactly the rows asked for: 20..24 gives 5.
        EXPECT_EQ(table.selectionModel()->selectedRows().size(), last - first + 1);
        return ids;
    }

    // The first ten characters of a fingerprint, the form the command's --test options and show
    // take in these tests.
    static std::string ShortId(const QString& fingerprint) {
        return fingerprint.left(10).toStdString();
    }

    // {"a", "b"} gives "--test a --test b", one option for each id in order.
    static QStringList testOptions(const QStringList& ids) {
        QStringList options;
        for (const QString& id : ids) {
            options << "--test" << id;
        }
        return options;
    }

    // Drags the selected rows onto a node of the tree and drops them there, Shift held or not.
    void dropSelectionOn(const AssetScope& scope, bool shift) {
        // Every selected cell goes into the mime data, while the count of tests comes from the
        // selected rows. With more than one test the drop asks first, so the answer is queued
        // before the drop that opens the box.
        const QModelIndexList rows = window_.table().selectionModel()->selectedIndexes();
        const auto tests = window_.table().selectionModel()->selectedRows().size();
        if (tests > 1) { // more than one test: asked first, with their count
            modal_.next<QMessageBox>([tests](QMessageBox& box) {
                EXPECT_TRUE(box.text().contains(QStringLiteral(" %1 dropped tests").arg(tests)))
                    << box.text().toStdString();
                box.button(QMessageBox::Yes)->click();
            });
        }
        // Owned here because no drag takes the data; it is freed when the drop is done.
        const std::unique_ptr<QMimeData> dragged(window_.model().mimeData(rows));
        ASSERT_NE(dragged, nullptr);
        records::AssetTree& tree = window_.assetTree();
        const QModelIndex node = tree.assets().indexOf(scope);
        ASSERT_TRUE(node.isValid());
        // Ancestors are expanded so the node has a visible rectangle to drop on.
        for (QModelIndex above = node.parent(); above.isValid(); above = above.parent()) {
            tree.expand(above);
        }
        const QPoint at = tree.visualRect(node).center();
        // The modifier travels with each event; Shift turns the drop into a move.
        const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Enter, move and drop are sent by hand in the order a real drag delivers them; each must
        // be accepted for the next to reach the tree.
        QDragEnterEvent enter(at, actions, dragged.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(tree.viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, actions, dragged.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(tree.viewport(), &move);
        ASSERT_TRUE(move.isAccepted()) << "a node takes tests";
        QDropEvent drop(QPointF(at), actions, dragged.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(tree.viewport(), &drop);
        ASSERT_TRUE(drop.isAccepted());
        // Both actions are offered, and the tree must choose: Move with Shift held, Copy without.
        EXPECT_EQ(drop.dropAction(), shift ? Qt::MoveAction : Qt::CopyAction);
        QTest::qWait(50); // the change runs once the drop has ended
        // Only a drop of several tests asks, so only then must the queued answer have been used.
        if (tests > 1) {
            EXPECT_TRUE(modal_.done());
        }
    }

    // The message bar's text, the window's answer to the user's last change.
    QString told() { return window_.messageBar().text(); }

    // Path of the SQLite twin, set by fillTwin.
    QString twin_;
    // Acts for the dialogs the test's actions open.
    ModalDialogs modal_;
};

// Builds a relay under Plant A with a serial and interval and an assignment that ends at a date,
// and a Plant B with an interval, so the tree holds unassigned tests, nested assets and an empty
// one.
TEST_P(RecordsAssetsTest, EachNodeOfTheTreeShowsTheTestsOfItsCommandLineTwin) {
    openFilled();
    ASSERT_EQ(varne("asset", {"add", "Plant A/Bay 2/Relay", "--kind", "relay", "--serial", "R-77",
                              "--interval", "12"})
                  .exitCode,
              0);
    ASSERT_EQ(varne("assign", {"Plant A/Bay 2/Relay", "--kind", "Pick Up", "--until", "2026-11-01"})
                  .exitCode,
              0);
    ASSERT_EQ(varne("asset", {"add", "Plant B", "--interval", "6"}).exitCode, 0);
    window_.action("reload")->trigger(); // another program's changes, read again
    window_.waitForAssetReads();

    // A node to click, the history options that select the same tests, and a text the status bar
    // must contain.
    struct Case {
        AssetScope node;
        QStringList twin;
        const char* scopeText;
    };
    // Each first click chooses another asset than the last one before it.
    const Case cases[] = {
        {{AssetScope::Kind::Unassigned, {}}, {"--unassigned"}, "of no asset"},
        {{AssetScope::Kind::Asset, "Plant A"}, {"--asset", "Plant A"}, "Plant A and below"},
        {{AssetScope::Kind::Asset, "Plant A/Bay 2/Relay"},
         {"--asset", "plant a/BAY 2/relay"},
         "Plant A/Bay 2/Relay"},
        {{AssetScope::Kind::Asset, "Plant A/CT 1"}, {"--asset", "Plant A/CT 1"}, "CT 1"},
        {{AssetScope::Kind::Asset, "Plant B"}, {"--asset", "Plant B"}, "Plant B"},
        {{AssetScope::Kind::AllTests, {}}, {}, ""},
    };
    // Each node's rows, copied from the table, must be the lines `varne history` prints with the
    // case's options; an empty option list gives every test.
    for (const Case& c : cases) {
        clickNode(c.node);
        const ProcessResult history = varne("history", c.twin);
        ASSERT_EQ(history.exitCode, 0) << history.err.constData();
        const QStringList expected = lines(history.out);
        EXPECT_EQ(copiedRows(), expected) << c.twin.join(' ').toStdString();
        EXPECT_TRUE(window_.statusText().contains(c.scopeText))
            << window_.statusText().toStdString();
        // "%1 test" with the count matches both "1 test" and "12 tests", so the status line must
        // begin with the number of rows shown.
        EXPECT_TRUE(window_.statusText().startsWith(QStringLiteral("%1 test").arg(expected.size())))
            << window_.statusText().toStdString();
    }
    // Another filter on top of the asset's: both hold, as on the command line.
    clickNode({AssetScope::Kind::Asset, "Plant A"});
    // Typed into the search box and confirmed with Return; the rows then hold both the asset's
    // filter and the search.
    QTest::keyClicks(window_.filterBar().searchBox(), "curve");
    QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_Return);
    EXPECT_EQ(copiedRows(),
              lines(varne("history", {"--asset", "Plant A", "--search", "curve"}).out));
    // Clear Filters shows every test again, "All tests" chosen.
    window_.action("clearFilters")->trigger();
    // A default AssetScope is "All tests", the scope Clear Filters returns to.
    EXPECT_EQ(window_.assetTree().chosen(), AssetScope{});
    // All 50 tests of the filled library are shown again.
    EXPECT_EQ(window_.model().rowCount(), 50);

    // Each node as `varne asset list` has it: its level and kind shown, its serial number, tests,
    // latest test, the date its due date counts from and due date in its tooltip.
    const records::AssetTreeModel& tree = window_.assetTree().assets();
    // Each line holds seven fields: path, kind, serial, tests, latest test, the date the due date
    // counts from, and the due date, with "-" where there is none.
    for (const QString& line : lines(varne("asset", {"list"}).out)) {
        const QStringList field = line.split(" | ");
        ASSERT_EQ(field.size(), 7) << line.toStdString();
        const QModelIndex node = tree.indexOf({AssetScope::Kind::Asset, field[0]});
        ASSERT_TRUE(node.isValid()) << line.toStdString();
        // A node shows only its last level: "Plant A/Bay 2/Relay" shows "Relay".
        EXPECT_EQ(node.data().toString(), field[0].section('/', -1));
        // The kind column is compared in lower case, and a kind of "-" must leave the column
        // empty.
        EXPECT_EQ(
            node.siblingAtColumn(records::AssetTreeModel::KindColumn).data().toString().toLower(),
            field[1] == "-" ? QString() : field[1]);
        const QString tip = node.data(Qt::ToolTipRole).toString();
        if (field[2] != "-") {
            EXPECT_TRUE(tip.contains("Serial number: " + field[2])) << tip.toStdString();
        }
        // "Tests: %1 test" matches both "Tests: 1 test" and "Tests: 3 tests".
        EXPECT_TRUE(tip.contains(QStringLiteral("Tests: %1 test").arg(field[3])))
            << tip.toStdString();
        EXPECT_TRUE(tip.contains("Latest test: " + (field[4] == "-" ? "none" : field[4])))
            << tip.toStdString();
        if (field[5] != "-") {
            EXPECT_TRUE(tip.contains("Due counts from: " + field[5])) << tip.toStdString();
        }
        if (field[6] != "-") {
            EXPECT_TRUE(tip.contains("Due: " + field[6])) << tip.toStdString();
        }
    }
}

// Each change in the editor is made on the window's library and by the command on the twin; after
// each, the message bar must read what the command printed and both libraries must agree.
TEST_P(RecordsAssetsTest, TheEditorAddsEditsRenamesAndRemovesAsVarneAssetDoes) {
    openFilled();
    fillTwin();

    // A new asset with every field, its missing parents added.
    modal_.next<records::AssetEditorDialog>([](records::AssetEditorDialog& d) {
        // A new asset has no path, so OK starts disabled.
        EXPECT_FALSE(d.buttons().button(QDialogButtonBox::Ok)->isEnabled()) << "no path yet";
        QTest::keyClicks(&d.pathEdit(), "North/Bay 1/Relay A");
        d.kindBox().setCurrentIndex(d.kindBox().findData("relay"));
        QTest::keyClicks(&d.makerEdit(), "Norden");
        QTest::keyClicks(&d.modelEdit(), "FR-300");
        QTest::keyClicks(&d.serialEdit(), "FR3-1");
        // Twelve months, the same as the twin's --interval 12.
        d.intervalBox().setValue(12);
        d.notesEdit().setPlainText("Feeder 1\nsettings sheet S-12");
        clickOk(d.buttons());
    });
    window_.action("newAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    // The message bar must read exactly what `varne asset add` printed for the same fields, the
    // notes' line break included.
    EXPECT_EQ(told(),
              onTwin("asset", {"add", "North/Bay 1/Relay A", "--kind", "relay", "--maker", "Norden",
                               "--model", "FR-300", "--serial", "FR3-1", "--interval", "12",
                               "--notes", "Feeder 1\nsettings sheet S-12"}));
    EXPECT_EQ(window_.assetTree().chosen(),
              (AssetScope{AssetScope::Kind::Asset, "North/Bay 1/Relay A"}));
    expectSameAsTwin("add");

    // What the library refuses is told in the editor, which stays open; a malformed path keeps
    // OK disabled with the reason.
    const ProcessResult again = varne("asset", {"add", "north/BAY 1/relay a"});
    ASSERT_EQ(again.exitCode, 1);
    modal_.next<records::AssetEditorDialog>([&](records::AssetEditorDialog& d) {
        QTest::keyClicks(&d.pathEdit(), "north/BAY 1/relay a");
        clickOk(d.buttons());
        EXPECT_TRUE(d.isVisible());
        // The library's reason, with the window's way on in place of the command's.
        const QString shown = d.shownProblem();
        // The text before the first " (" is the library's reason; the command's error must contain
        // it, while the hint in brackets is the window's own.
        EXPECT_TRUE(again.err.contains(shown.section(" (", 0, 0).toUtf8()))
            << again.err.constData() << " / " << shown.toStdString();
        EXPECT_TRUE(shown.contains("(Assets > Edit Asset changes it)")) << shown.toStdString();
        // A double slash leaves an empty level, which the editor refuses without asking the
        // library.
        d.pathEdit().setText("North//Relay B");
        EXPECT_FALSE(d.buttons().button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_TRUE(d.shownProblem().contains("has an empty level"))
            << d.shownProblem().toStdString();
        // The interval is set while the path is still malformed; the path is then made valid, so
        // the serial with a tab is the only problem left to report.
        d.intervalBox().setValue(5);
        d.pathEdit().setText("North/Relay B");
        d.serialEdit().setText("a\tb"); // pasted: a tab cannot be typed into it
        EXPECT_EQ(d.shownProblem().toStdString(), "the serial number holds a control character");
        // Cancelled, so nothing is added; expectSameAsTwin then finds both libraries unchanged.
        d.reject();
    });
    window_.action("newAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    expectSameAsTwin("refused");

    // The fields changed (one cleared) from the tree's context: F2 on the asset chosen.
    modal_.next<records::AssetEditorDialog>([](records::AssetEditorDialog& d) {
        EXPECT_EQ(d.pathEdit().text(), "North/Bay 1/Relay A");
        EXPECT_EQ(d.serialEdit().text(), "FR3-1");
        d.makerEdit().clear();
        d.intervalBox().setValue(24);
        clickOk(d.buttons());
    });
    // The dialogs closed, the window is active again, as the desktop makes it.
    window_.activateWindow();
    // F2 is delivered as a key click, which only reaches the tree once the window is active and
    // the tree has focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    window_.assetTree().setFocus();
    // F2 opens the editor on the asset chosen, still the one added above.
    QTest::keyClick(&window_.assetTree(), Qt::Key_F2);
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(told(),
              onTwin("asset", {"edit", "North/Bay 1/Relay A", "--maker", "", "--interval", "24"}));
    expectSameAsTwin("edit");

    // Renamed: everything below it moves along.
    clickNode({AssetScope::Kind::Asset, "North/Bay 1"});
    modal_.next<records::AssetEditorDialog>([](records::AssetEditorDialog& d) {
        d.pathEdit().setText("North/Bay 7");
        clickOk(d.buttons());
    });
    window_.action("editAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(told(), onTwin("asset", {"edit", "North/Bay 1", "--rename", "North/Bay 7"}));
    // The tree keeps the renamed node chosen, under its new path.
    EXPECT_EQ(window_.assetTree().chosen(), (AssetScope{AssetScope::Kind::Asset, "North/Bay 7"}));
    expectSameAsTwin("rename");

    // An asset with tests below it is not removed: the library's reason is told.
    const ProcessResult refused = varne("asset", {"remove", "Plant A"});
    ASSERT_EQ(refused.exitCode, 1);
    clickNode({AssetScope::Kind::Asset, "Plant A"});
    window_.action("removeAsset")->trigger();
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
    // The library's reason, then the window's way to go on (not the command line's).
    const QString reason = told().section(": ", 1, 1);
    EXPECT_FALSE(reason.isEmpty()) << told().toStdString();
    EXPECT_TRUE(refused.err.contains(reason.toUtf8())) << refused.err.constData();
    EXPECT_TRUE(told().contains("Assets > Unassign")) << told().toStdString();
    // The window names its own menus, never the command line.
    EXPECT_FALSE(told().contains("varne")) << told().toStdString();
    expectSameAsTwin("refused removal");

    // Removed with the assets below it, from the editor, once confirmed.
    clickNode({AssetScope::Kind::Asset, "North"});
    modal_.next<records::AssetEditorDialog>([](records::AssetEditorDialog& d) {
        // The editor's Remove opens a confirmation, queued next.
        QTest::mouseClick(&d.removeButton(), Qt::LeftButton);
    });
    modal_.next<QMessageBox>([](QMessageBox& box) {
        EXPECT_TRUE(box.text().contains("the 2 assets below it")) << box.text().toStdString();
        box.button(QMessageBox::Yes)->click();
    });
    window_.action("editAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(told(), onTwin("asset", {"remove", "North"}));
    // The removed asset's node is gone, so the tree chooses "All tests".
    EXPECT_EQ(window_.assetTree().chosen(), AssetScope{});
    expectSameAsTwin("remove");
}

TEST_P(RecordsAssetsTest, TheEditorAddsAndRemovesExpectationsAsVarneExpectDoes) {
    openFilled();
    fillTwin();
    const QString asset = "Plant A/CT 1";
    // The asset's expectations as `varne expect --list` numbers them, read from the window's
    // library.
    const auto listed = [&] { return lines(varne("expect", {asset, "--list"}).out); };
    clickNode({AssetScope::Kind::Asset, asset});
    // Fills the six edits in order from the fields given; fewer fields leave the last edits empty.
    // The act is queued from inside the editor's act, after the editor's own act has left the
    // queue, so it is matched to the nested dialog.
    const auto addRule = [&](const QStringList& fields) {
        modal_.next<records::ExpectationDialog>([fields](records::ExpectationDialog& d) {
            QLineEdit* edits[] = {&d.testKindEdit(),  &d.quantityEdit(), &d.nominalEdit(),
                                  &d.toleranceEdit(), &d.minEdit(),      &d.maxEdit()};
            for (int i = 0; i < fields.size(); ++i) {
                QTest::keyClicks(edits[i], fields[i]);
            }
            clickOk(d.buttons());
        });
    };
    struct Rule {
        QStringList fields; // test kind, quantity, nominal, tolerance, min, max
        QStringList twin;
    };
    // One rule by nominal and tolerance, one by minimum and maximum, with the test kind and
    // quantity in other letter case.
    const Rule rules[] = {
        {{"CT", "Ratio", "2.0", "5%,0.1"},
         {"--test-kind", "CT", "--quantity", "Ratio", "--nominal", "2.0", "--tolerance", "5%,0.1"}},
        {{"ct test", "ratio", "", "", "0.5", "20"},
         {"--test-kind", "ct test", "--quantity", "ratio", "--min", "0.5", "--max", "20"}},
    };
    // The command's output for each step; the window's message bar must hold all of them joined by
    // line breaks once the editor closes.
    QStringList toldTwin;
    modal_.next<records::AssetEditorDialog>([&](records::AssetEditorDialog& d) {
        EXPECT_EQ(d.expectationList().count(), 0);
        EXPECT_FALSE(d.removeExpectationButton().isEnabled());
        for (const Rule& rule : rules) {
            addRule(rule.fields);
            // Opens the expectation dialog inside the editor's loop; the act queued just before
            // fills and accepts it.
            QTest::mouseClick(&d.addExpectationButton(), Qt::LeftButton);
            // The same rule added to the twin, so both lists must agree.
            toldTwin << onTwin("expect", QStringList{asset} + rule.twin);
        }
        QStringList shown;
        for (int row = 0; row < d.expectationList().count(); ++row) {
            shown << d.expectationList().item(row)->text();
        }
        EXPECT_EQ(shown, listed());
        EXPECT_EQ(shown, lines(varneOn(twin_, "expect", {asset, "--list"}).out));
        // The first removed: the second is number 1 now, as --list numbers it.
        d.expectationList().setCurrentRow(0);
        QTest::mouseClick(&d.removeExpectationButton(), Qt::LeftButton);
        toldTwin << onTwin("expect", {asset, "--remove", "1"});
        // Removing the first leaves one rule, and the window's list must number it as --list now
        // does.
        ASSERT_EQ(d.expectationList().count(), 1);
        EXPECT_EQ(d.expectationList().item(0)->text(), listed().value(0));
        // Asked after the editor closes, as its expectations changed: not now.
        modal_.next<QMessageBox>([](QMessageBox& box) {
            EXPECT_TRUE(box.text().contains("Assess the")) << box.text().toStdString();
            box.button(QMessageBox::No)->click();
        });
        d.reject(); // the expectations stay changed, as each change was made at once
    });
    window_.action("editAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    // One message for all changes of the editor: the command outputs in the order the steps ran,
    // one a line.
    EXPECT_EQ(told(), toldTwin.join('\n'));
    // After the editor closes, both libraries hold the same rule.
    EXPECT_EQ(listed(), lines(varneOn(twin_, "expect", {asset, "--list"}).out));

    // A malformed rule keeps OK disabled with the reason varne expect gives.
    const ProcessResult refused = varne("expect", {asset, "--test-kind", "CT", "--quantity",
                                                   "Ratio", "--min", "2A", "--max", "1A"});
    ASSERT_EQ(refused.exitCode, 1);
    modal_.next<records::AssetEditorDialog>([&](records::AssetEditorDialog& d) {
        // Queued inside the editor's act, ahead of the click that opens the expectation dialog.
        modal_.next<records::ExpectationDialog>([&](records::ExpectationDialog& e) {
            QTest::keyClicks(&e.testKindEdit(), "CT");
            QTest::keyClicks(&e.quantityEdit(), "Ratio");
            QTest::keyClicks(&e.minEdit(), "2A");
            QTest::keyClicks(&e.maxEdit(), "1A");
            EXPECT_FALSE(e.buttons().button(QDialogButtonBox::Ok)->isEnabled());
            EXPECT_FALSE(e.shownProblem().isEmpty());
            EXPECT_TRUE(refused.err.contains(e.shownProblem().toUtf8())) << refused.err.constData();
            e.reject();
        });
        QTest::mouseClick(&d.addExpectationButton(), Qt::LeftButton);
        // The refused rule added nothing: the one rule from before is left.
        EXPECT_EQ(d.expectationList().count(), 1);
        d.reject();
    });
    window_.action("editAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(listed().size(), 1);
}

TEST_P(RecordsAssetsTest, TheEditorOffersTheTestsAtHandWarnsAndChangesARuleInPlace) {
    openFilled();
    const QString asset = "Plant A/Relay";
    const auto listed = [&] { return lines(varne("expect", {asset, "--list"}).out); };
    const auto verdicts = [&] { return lines(varne("history", {"--asset", asset}).out); };
    // The rule is made by the command, before the window reads the library again.
    ASSERT_EQ(varne("asset", {"add", asset}).exitCode, 0);
    ASSERT_EQ(varne("assign", {asset, "--kind", "Pick Up"}).exitCode, 0);
    ASSERT_EQ(
        varne("expect", {asset, "--test-kind", "pick up", "--quantity", "Pick up", "--max", "8A"})
            .exitCode,
        0);
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    // The asset's verdicts before any change, kept to compare after the assessment and its undo.
    const QStringList before = verdicts();
    ASSERT_FALSE(before.isEmpty());
    clickNode({AssetScope::Kind::Asset, asset});
    modal_.next<records::AssetEditorDialog>([&](records::AssetEditorDialog& d) {
        // A new rule: the asset's kinds and their quantities offered, a unit that cannot fit
        // refused as varne expect refuses it, a rule that matches nothing warned of.
        modal_.next<records::ExpectationDialog>([&](records::ExpectationDialog& e) {
            // The asset's test kinds are offered; matched in any letter case since the assigned
            // kind is "Pick Up".
            EXPECT_FALSE(e.offeredKinds().filter("Pick Up", Qt::CaseInsensitive).isEmpty())
                << e.offeredKinds().join(", ").toStdString();
            e.testKindEdit().setText("pick up");
            EXPECT_TRUE(e.offeredQuantities().contains("Pick up"))
                << e.offeredQuantities().join(", ").toStdString();
            e.quantityEdit().setText("Pick up");
            // A volt value for a quantity whose rule is in amperes; OK is disabled and the reason
            // must be the command's.
            e.minEdit().setText("5V");
            EXPECT_FALSE(e.buttons().button(QDialogButtonBox::Ok)->isEnabled());
            const ProcessResult refused = varne("expect", {asset, "--test-kind", "pick up",
                                                           "--quantity", "Pick up", "--min", "5V"});
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_FALSE(e.shownProblem().isEmpty());
            EXPECT_TRUE(refused.err.contains(e.shownProblem().toUtf8()))
                << e.shownProblem().toStdString() << " / " << refused.err.constData();
            // A quantity none of the tests report is allowed but warned of: OK enabled, warning
            // shown.
            e.quantityEdit().setText("Pickup");
            e.minEdit().setText("5");
            EXPECT_TRUE(e.buttons().button(QDialogButtonBox::Ok)->isEnabled());
            EXPECT_TRUE(e.shownWarning().contains("do not report \"Pickup\""))
                << e.shownWarning().toStdString();
            e.reject();
        });
        QTest::mouseClick(&d.addExpectationButton(), Qt::LeftButton);
        EXPECT_EQ(d.expectationList().count(), 1);

        // The rule changed in place: the dialog starts from it, and the old one goes.
        d.expectationList().setCurrentRow(0);
        modal_.next<records::ExpectationDialog>([&](records::ExpectationDialog& e) {
            EXPECT_EQ(e.testKindEdit().text(), "pick up");
            EXPECT_EQ(e.maxEdit().text(), "8A");
            e.maxEdit().setText("6A");
            clickOk(e.buttons());
        });
        QTest::mouseClick(&d.editExpectationButton(), Qt::LeftButton);
        ASSERT_EQ(d.expectationList().count(), 1);
        // The edited rule replaces the old one at number 1, with the maximum changed.
        EXPECT_EQ(d.expectationList().item(0)->text(), "1 | pick up | Pick up | max 6A");
        // The expectations changed: the asset's tests are offered to be assessed again.
        modal_.next<QMessageBox>([&](QMessageBox& box) {
            EXPECT_TRUE(box.text().contains(
                QStringLiteral("Assess the %1 tests of this asset again").arg(before.size())))
                << box.text().toStdString();
            // Yes starts an assessment of the asset's tests as a job.
            box.button(QMessageBox::Yes)->click();
        });
        d.reject();
    });
    window_.action("editAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    window_.jobs().waitUntilEnded(); // assessed off the window's thread
    // One rule, the edited one, is stored.
    EXPECT_EQ(listed(), QStringList{"1 | pick up | Pick up | max 6A"});
    const QStringList assessed = verdicts();
    // With 6 A at most, some pick-ups now fail, and the stored verdicts differ from those before.
    EXPECT_TRUE(assessed.join('\n').contains(" | fail | ")) << "verdicts stored";
    EXPECT_NE(assessed, before);

    // The assessment and the change of the rule, each undone as one, and redone.
    window_.action("undo")->trigger();
    // The assessment, the last change, is undone first: verdicts back, the rule still edited.
    EXPECT_EQ(verdicts(), before);
    EXPECT_EQ(listed(), QStringList{"1 | pick up | Pick up | max 6A"});
    // Then the rule change: the maximum is 8 A again. Redo brings back the rule first, then the
    // verdicts.
    window_.action("undo")->trigger();
    EXPECT_EQ(listed(), QStringList{"1 | pick up | Pick up | max 8A"});
    window_.action("redo")->trigger();
    EXPECT_EQ(listed(), QStringList{"1 | pick up | Pick up | max 6A"});
    window_.action("redo")->trigger();
    EXPECT_EQ(verdicts(), assessed);
}

TEST_P(RecordsAssetsTest, AssignToAndRowsDroppedOnTheTreeAssignAsVarneAssignDoes) {
    openFilled();
    fillTwin();
    // Both libraries get the relay and Plant B, so the twin can take the same assignments.
    onBoth("asset", {"add", "Plant A/Relay", "--kind", "relay"});
    onBoth("asset", {"add", "Plant B"});
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    // The first line of a message; the lines after it may differ between the window and the
    // command.
    const auto firstLine = [](const QString& text) { return text.section('\n', 0, 0); };

    // Five rows, two of them of another asset: left there without "Move tests of other assets".
    QStringList ids = selectRows(20, 24);
    // The dialog's filter is typed with the asset's last level ("Relay" for "Plant A/Relay")
    // before the asset is chosen. With move, the check is clicked, which turns on moving tests of
    // other assets.
    const auto assignTo = [&](const QString& asset, bool move) {
        modal_.next<records::AssignDialog>([&](records::AssignDialog& d) {
            QTest::keyClicks(&d.filterEdit(), asset.section('/', -1));
            d.choose(asset);
            EXPECT_EQ(d.chosenPath(), asset);
            if (move) {
                QTest::mouseClick(&d.moveCheck(), Qt::LeftButton);
            }
            clickOk(d.buttons());
        });
        window_.action("assignTo")->trigger();
        ASSERT_TRUE(modal_.done());
    };
    assignTo("Plant A/Relay", false);
    QString cli = onTwin("assign", QStringList{"Plant A/Relay"} + testOptions(ids));
    // Only the first lines must match; both messages must still say that some tests already belong
    // to Plant A/CT 1.
    EXPECT_EQ(firstLine(told()), firstLine(cli));
    EXPECT_TRUE(cli.contains("already belong to Plant A/CT 1")) << cli.toStdString();
    EXPECT_TRUE(told().contains("already belong to Plant A/CT 1")) << told().toStdString();
    expectSameAsTwin("assign");
    // The five rows are still at 20..24, holding the same tests, after the assignment.
    ASSERT_EQ(selectRows(20, 24), ids) << "the rows stay where they were";
    assignTo("Plant A/Relay", true);
    // With --move the whole message must match the window's.
    cli = onTwin("assign", QStringList{"Plant A/Relay", "--move"} + testOptions(ids));
    EXPECT_EQ(told(), cli);
    expectSameAsTwin("assign --move");

    // Dropped on a node: assigned there; with Shift held, moved from other assets too.
    ids = selectRows(20, 27);
    // Rows 20..27 dropped without Shift: a copy, so the tests of other assets stay there.
    dropSelectionOn({AssetScope::Kind::Asset, "Plant A/CT 1"}, false);
    EXPECT_EQ(firstLine(told()),
              firstLine(onTwin("assign", QStringList{"Plant A/CT 1"} + testOptions(ids))));
    expectSameAsTwin("dropped");
    selectRows(20, 27);
    // The same rows dropped with Shift: moved from other assets too, as --move does.
    dropSelectionOn({AssetScope::Kind::Asset, "Plant A/CT 1"}, true);
    EXPECT_EQ(told(), onTwin("assign", QStringList{"Plant A/CT 1", "--move"} + testOptions(ids)));
    expectSameAsTwin("dropped with Shift");

    // Dropped on "Unassigned": taken off their assets.
    ids = selectRows(22, 30);
    // A drop on "Unassigned" unassigns every test dropped.
    dropSelectionOn({AssetScope::Kind::Unassigned, {}}, false);
    EXPECT_EQ(told(), onTwin("unassign", testOptions(ids)));
    expectSameAsTwin("unassigned");

    // Every test of a node (Select All), however many: those the filter selects.
    clickNode({AssetScope::Kind::Unassigned, {}});
    window_.action("selectAll")->trigger();
    // Select All with "Unassigned" chosen: the command's --unassigned option takes the same tests,
    // however many there are.
    assignTo("Plant B", false);
    EXPECT_EQ(told(), onTwin("assign", {"Plant B", "--unassigned"}));
    expectSameAsTwin("every unassigned test");
    // Every unassigned test now belongs to Plant B, so the "Unassigned" view is empty.
    EXPECT_EQ(window_.model().rowCount(), 0) << "none is left unassigned";

    // The history of a test's asset as varne show lists it.
    clickNode({AssetScope::Kind::AllTests, {}});
    window_.table().selectRow(22);
    const QString id = QString::fromStdString(ShortId(window_.model().rowAt(22)->fingerprint));
    // The assignment history of the test at row 22, as the command lists it.
    const QStringList history = showSection(varne("show", {id}).out, "Assignment history");
    ASSERT_EQ(history.size(), 4) << history.join('\n').toStdString();
    EXPECT_EQ(window_.detailPane().assignmentLines(), history);
    EXPECT_TRUE(history.back().endsWith(": no asset -> Plant B")) << history.back().toStdString();

    // An asset another program removed while the window still shows it: told with the reason
    // the command gives, and nothing is assigned.
    onBoth("asset", {"add", "Plant C"});
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    onBoth("asset", {"remove", "Plant C"});
    ids = selectRows(0, 1);
    assignTo("Plant C", false);
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
    // Everything after the first ": " is the reason, compared with the command's error on the
    // twin.
    const QString reason = told().section(": ", 1);
    EXPECT_TRUE(told().startsWith("Not assigned to Plant C: ")) << told().toStdString();
    EXPECT_FALSE(reason.isEmpty());
    // The twin's command, given the same two tests, must refuse with that reason.
    const ProcessResult refused =
        varneOn(twin_, "assign", QStringList{"Plant C"} + testOptions(ids));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(reason.toUtf8())) << refused.err.constData();
    expectSameAsTwin("assigned to a removed asset");
}

TEST_P(RecordsAssetsTest, UndoAndRedoPutTestsBackAsNewChangesUnlessAnotherProgramMovedThem) {
    openFilled();
    varne("asset", {"add", "Plant A/Relay", "--kind", "relay"});
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    QAction* undo = window_.action("undo");
    QAction* redo = window_.action("redo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence::Undo);
    // Redo answers to Ctrl+Shift+Z, while undo uses the platform's standard sequence.
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    const auto history = [&](const QString& id) {
        return showSection(varne("show", {id}).out, "Assignment history");
    };
    // Queues an answer to the box an undo or change opens; its text must hold the number of tests,
    // as " 5 ", and the word "tests".
    const auto answer = [&](QMessageBox::StandardButton button, int tests) {
        modal_.next<QMessageBox>([button, tests](QMessageBox& box) {
            EXPECT_TRUE(box.text().contains(QStringLiteral(" %1 ").arg(tests)) &&
                        box.text().contains("tests"))
                << box.text().toStdString();
            box.button(button)->click();
        });
    };

    // One test of Plant A/CT 1 moved to the relay, undone and redone: each a change of its own.
    const QStringList before = lines(varne("history", {}).out);
    QStringList ids = selectRows(0, 0);
    // The test starts with a single entry in its history: assigned to Plant A/CT 1.
    const QStringList kept = history(ids[0]);
    ASSERT_EQ(kept.size(), 1) << kept.join('\n').toStdString();
    ASSERT_TRUE(kept[0].endsWith("-> Plant A/CT 1")) << kept[0].toStdString();
    // With Shift the test is moved from CT 1 to the relay.
    dropSelectionOn({AssetScope::Kind::Asset, "Plant A/Relay"}, true);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->text().contains("Assign 1 test to Plant A/Relay"))
        << undo->text().toStdString();
    // The undo is a new change: the history grows from 2 to 3 entries rather than losing one.
    undo->trigger();
    EXPECT_TRUE(told().startsWith("Undone: Assign 1 test to Plant A/Relay"))
        << told().toStdString();
    EXPECT_EQ(lines(varne("history", {}).out), before);
    QStringList changes = history(ids[0]);
    ASSERT_EQ(changes.size(), 3) << changes.join('\n').toStdString();
    EXPECT_TRUE(changes[1].endsWith("Plant A/CT 1 -> Plant A/Relay")) << changes[1].toStdString();
    EXPECT_TRUE(changes[2].endsWith("Plant A/Relay -> Plant A/CT 1")) << changes[2].toStdString();
    // The table shows the tests as they were before the move.
    EXPECT_EQ(copiedRows(), before);
    redo->trigger();
    // Redo adds a fourth entry, back to the relay.
    EXPECT_EQ(history(ids[0]).size(), 4);
    EXPECT_TRUE(history(ids[0]).back().endsWith("-> Plant A/Relay"));

    // Another program has moved the test since: the undo is refused and changes nothing.
    ASSERT_EQ(varne("assign", {"Plant A/CT 1", "--move", "--test", ids[0]}).exitCode, 0);
    const QStringList moved = lines(varne("history", {}).out);
    undo->trigger();
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
    EXPECT_TRUE(told().startsWith("Not undone: Assign 1 test to Plant A/Relay: "))
        << told().toStdString();
    EXPECT_TRUE(told().contains("another program changed it")) << told().toStdString();
    EXPECT_EQ(lines(varne("history", {}).out), moved);
    // The refused undo adds nothing: five entries, the fifth being the command's move.
    EXPECT_EQ(history(ids[0]).size(), 5);
    EXPECT_FALSE(undo->isEnabled()) << "the refused change is no longer offered";

    // Five tests unassigned: the undo asks first with their count; cancelled, nothing changes.
    ids = selectRows(0, 4);
    // Five tests moved to the relay, then unassigned; the unassign asks first with their count.
    dropSelectionOn({AssetScope::Kind::Asset, "Plant A/Relay"}, true);
    const QStringList assigned = lines(varne("history", {}).out);
    ids = selectRows(0, 4);
    answer(QMessageBox::Yes, 5);
    window_.action("unassign")->trigger();
    ASSERT_TRUE(modal_.done());
    const QStringList unassigned = lines(varne("history", {}).out);
    ASSERT_NE(unassigned, assigned);
    // Cancelled: the undo changes nothing, and the queue must have been used.
    answer(QMessageBox::Cancel, 5);
    undo->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(lines(varne("history", {}).out), unassigned);
    // Answered Yes: the five tests are back on the relay, and the table shows it.
    answer(QMessageBox::Yes, 5);
    undo->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(lines(varne("history", {}).out), assigned);
    EXPECT_EQ(copiedRows(), assigned);
    // Redo asks again and unassigns the five once more.
    answer(QMessageBox::Yes, 5);
    redo->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(lines(varne("history", {}).out), unassigned);
}

TEST_P(RecordsAssetsTest, UndoAndRedoOfAssetsAreNewChangesRefusedWhenAnotherProgramChangedThem) {
    openFilled();
    QAction* undo = window_.action("undo");
    QAction* redo = window_.action("redo");
    const auto fields = [&] { return assetFields(location()); };
    const auto yes = [&](const char* asked) {
        modal_.next<QMessageBox>([asked](QMessageBox& box) {
            EXPECT_TRUE(box.text().contains(asked)) << box.text().toStdString();
            box.button(QMessageBox::Yes)->click();
        });
    };
    // The assets of the filled library before any change.
    const QStringList empty = fields();

    // Added with the two levels above it that were missing: undone, all three go (once asked).
    modal_.next<records::AssetEditorDialog>([](records::AssetEditorDialog& d) {
        QTest::keyClicks(&d.pathEdit(), "North/Bay 1/Relay A");
        d.kindBox().setCurrentIndex(d.kindBox().findData("relay"));
        QTest::keyClicks(&d.makerEdit(), "Norden");
        clickOk(d.buttons());
    });
    window_.action("newAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    const QStringList added = fields();
    // The relay and its two missing parents, North and North/Bay 1, were added: three more assets.
    ASSERT_EQ(added.size(), empty.size() + 3);
    // Undoing an add that made parents asks first, naming the top level and the count below it.
    yes("Remove the asset North and the 2 assets with it again?");
    undo->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(fields(), empty);
    EXPECT_TRUE(told().startsWith("Undone: Add the asset North/Bay 1/Relay A"))
        << told().toStdString();
    redo->trigger();
    EXPECT_EQ(fields(), added);

    // Renamed, undone and redone.
    clickNode({AssetScope::Kind::Asset, "North/Bay 1"});
    modal_.next<records::AssetEditorDialog>([](records::AssetEditorDialog& d) {
        d.pathEdit().setText("North/Bay 7");
        clickOk(d.buttons());
    });
    window_.action("editAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    const QStringList renamed = fields();
    undo->trigger();
    // The undo of the rename restores the assets as they were after the add.
    EXPECT_EQ(fields(), added);
    redo->trigger();
    EXPECT_EQ(fields(), renamed);

    // Removed with an expectation: undone, both are back.
    ASSERT_EQ(varne("expect", {"North/Bay 7/Relay A", "--test-kind", "Pick Up", "--quantity",
                               "Pick up", "--min", "0.5A"})
                  .exitCode,
              0);
    const QStringList expectations = lines(varne("expect", {"North/Bay 7/Relay A", "--list"}).out);
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    clickNode({AssetScope::Kind::Asset, "North/Bay 7/Relay A"});
    yes("Remove the asset North/Bay 7/Relay A?");
    window_.action("removeAsset")->trigger();
    ASSERT_TRUE(modal_.done());
    ASSERT_EQ(fields().size(), renamed.size() - 1);
    // The removal's undo brings back the asset and its expectation.
    undo->trigger();
    EXPECT_EQ(fields(), renamed);
    EXPECT_EQ(lines(varne("expect", {"North/Bay 7/Relay A", "--list"}).out), expectations);

    // Another program changed the renamed bay since: taking the rename back is refused.
    ASSERT_EQ(varne("asset", {"edit", "North/Bay 7", "--serial", "B7"}).exitCode, 0);
    const QStringList changed = fields();
    // After the undone removal, the rename is next on the undo stack.
    ASSERT_TRUE(undo->text().contains("Rename the asset North/Bay 1 to North/Bay 7"))
        << undo->text().toStdString();
    undo->trigger();
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
    EXPECT_TRUE(told().startsWith("Not undone: Rename the asset North/Bay 1 to North/Bay 7: "))
        << told().toStdString();
    // The refused undo leaves the bay with the command's serial.
    EXPECT_EQ(fields(), changed);
}

// An expectation added in the asset editor, taken back and made again; taking it back is refused
// once another program has removed it.
TEST_P(RecordsAssetsTest, AnExpectationAddedIsTakenBackAndMadeAgain) {
    openFilled();
    // The rule is added by the command, so the command pushed below only records an existing
    // change.
    const QStringList rule{"--test-kind", "CT Test", "--quantity", "Ratio", "--min", "0.5"};
    ASSERT_EQ(varne("expect", QStringList{"Plant A/CT 1"} + rule).exitCode, 0);
    const auto listed = [&] { return lines(varne("expect", {"Plant A/CT 1", "--list"}).out); };
    const QStringList added = listed();
    ASSERT_EQ(added.size(), 1);
    QStringList told;
    // The first callable gives the library's location, the second collects the texts an undo or
    // redo reports, and the flag it passes is ignored here.
    records::UndoContext context{[&] { return std::optional(location()); },
                                 [&](const QString& text, bool) { told << text; }, [] {}};
    assessment::ExpectationText text;
    text.testKind = "CT Test";
    text.quantity = "Ratio";
    text.min = "0.5";
    QUndoStack& stack = window_.changes().undoStack();
    // QUndoStack::push runs the command's redo at once; since the rule is already there, nothing
    // changes. release() hands the command to the stack, which owns it from then on.
    stack.push(std::make_unique<records::ExpectationCommand>(
                   context, "Add an expectation to Plant A/CT 1",
                   records::ExpectationCommand::Kind::Added, "Plant A/CT 1", text)
                   .release()); // made already: nothing changes
    EXPECT_EQ(listed(), added);
    stack.undo();
    // The undo removes the rule, so no "Ratio" rule is listed.
    EXPECT_FALSE(listed().join('\n').contains("Ratio")) << listed().join('\n').toStdString();
    EXPECT_EQ(told.last(), "Undone: Add an expectation to Plant A/CT 1.");
    stack.redo();
    EXPECT_EQ(listed(), added);
    // The command removes the rule, so the next undo finds nothing of its own to take back.
    ASSERT_EQ(varne("expect", {"Plant A/CT 1", "--remove", "1"}).exitCode, 0);
    const QStringList removed = listed();
    stack.undo();
    EXPECT_TRUE(told.last().startsWith("Not undone: Add an expectation to Plant A/CT 1: "))
        << told.last().toStdString();
    EXPECT_EQ(listed(), removed);
    // The refused command is dropped from the stack, leaving nothing to undo.
    EXPECT_FALSE(stack.canUndo());
}

TEST_P(RecordsAssetsTest, ANoteAddedInTheWindowIsTheOneVarneShowLists) {
    openFilled();
    window_.table().selectRow(3);
    // The short id of the note's test, the form both the message and show use.
    const QString id = QString::fromStdString(ShortId(window_.model().rowAt(3)->fingerprint));
    modal_.next<records::NoteDialog>([](records::NoteDialog& d) {
        QTest::keyClicks(&d.editor(), "Relay replaced after this test");
        // Ctrl+Return accepts the note dialog.
        QTest::keyClick(&d.editor(), Qt::Key_Return, Qt::ControlModifier);
    });
    window_.action("addNote")->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(told(), "Added a note to test " + id + ".");
    const QByteArray shown = varne("show", {id}).out;
    const QStringList notes = showSection(shown, "Notes");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].endsWith(": Relay replaced after this test")) << notes[0].toStdString();
    records::RecordDetailPane& pane = window_.detailPane();
    EXPECT_EQ(pane.noteLines(), notes);
    EXPECT_EQ(pane.assignmentLines(), showSection(shown, "Assignment history"));
    // The identity line joins the short id with the asset named on show's "Asset: " line.
    EXPECT_EQ(pane.identityText(),
              QStringLiteral("ID %1 · Asset: %2")
                  .arg(id, QString::fromUtf8(shown).section("Asset: ", 1).section('\n', 0, 0)));
    EXPECT_EQ(window_.model().rowAt(3)->fingerprint.left(10), id) << "the row stays chosen";
    // The table counts the notes of each test, the latest in its tooltip.
    const QModelIndex noted = window_.model().index(3, records::RecordTableModel::NotesColumn);
    // One note counted in the notes column; the next row without notes shows an empty cell rather
    // than "0".
    EXPECT_EQ(noted.data().toString(), "1");
    EXPECT_EQ(noted.data(Qt::ToolTipRole).toString(), "1 note: Relay replaced after this test");
    EXPECT_EQ(window_.model().index(4, records::RecordTableModel::NotesColumn).data().toString(),
              "");

    // A note of blanks only is refused with the library's reason; nothing is added.
    modal_.next<records::NoteDialog>([](records::NoteDialog& d) {
        // A note of spaces only is accepted by the dialog but refused by the library.
        QTest::keyClicks(&d.editor(), "   ");
        d.accept();
    });
    window_.action("addNote")->trigger();
    ASSERT_TRUE(modal_.done());
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Error);
    EXPECT_TRUE(told().startsWith("The note was not added: ")) << told().toStdString();
    EXPECT_EQ(showSection(varne("show", {id}).out, "Notes"), notes);

    // Sorted by their notes, the test with a note comes first.
    window_.table().sortByColumn(records::RecordTableModel::NotesColumn, Qt::DescendingOrder);
    // Sorting runs apart from the window's thread; waitForSort lets it finish before the rows are
    // read.
    window_.model().waitForSort();
    EXPECT_EQ(window_.model().rowAt(0)->fingerprint.left(10), id);
}

TEST_P(RecordsAssetsTest, TheDueListIsWhatVarneDueListsAndLeadsToItsAsset) {
    openFilled();
    // A one-month interval, so CT 1 falls due within the ranges tried below.
    ASSERT_EQ(varne("asset", {"edit", "Plant A/CT 1", "--interval", "1"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant A/Relay", "--interval", "12"}).exitCode, 0);
    ASSERT_EQ(varne("assign", {"Plant A/Relay", "--kind", "Pick Up"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant B", "--interval", "6"}).exitCode, 0);
    ASSERT_EQ(varne("asset", {"add", "Plant C"}).exitCode, 0);
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    window_.action("dueList")->trigger();
    records::DueListDock& due = window_.dueList();
    ASSERT_TRUE(due.isVisible());
    // The window's day is given to the command as --today, so both count from the same day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // 0, 30, 400 and 36600 days; selectAll makes the typed number replace the one before.
    for (const int within : {0, 30, 400, 36600}) {
        due.withinBox().selectAll();
        QTest::keyClicks(&due.withinBox(), QString::number(within));
        ASSERT_EQ(due.withinDays(), within);
        // A new range makes the due list read again; the rows are compared only once the reads
        // have ended.
        window_.waitForAssetReads();
        QStringList shown;
        const QAbstractItemModel& model = due.model();
        // Each row's cells joined with " | ", the form of `varne due` output.
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column) {
                cells << model.index(row, column).data().toString();
            }
            shown << cells.join(" | ");
        }
        EXPECT_EQ(shown,
                  lines(varne("due", {"--today", today, "--within", QString::number(within)}).out))
            << within;
    }
    // Double-clicked: its asset chosen in the tree, its tests shown.
    QTableView& view = due.view();
    // The row whose path column reads "Plant A/Relay"; the assertion fails if none does.
    int row = 0;
    while (row < due.model().rowCount() &&
           due.model().index(row, records::DueListModel::PathColumn).data() != "Plant A/Relay") {
        ++row;
    }
    ASSERT_LT(row, due.model().rowCount());
    const QPoint at = view.visualRect(due.model().index(row, 0)).center();
    // The click makes the row current before the double click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window_.assetTree().chosen(), (AssetScope{AssetScope::Kind::Asset, "Plant A/Relay"}));
    EXPECT_EQ(copiedRows(), lines(varne("history", {"--asset", "Plant A/Relay"}).out));
}

// The contrast of two colours as the readability guidelines of the web measure it: 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    // Each channel is made linear (values up to 0.03928 divided by 12.92, others raised to the
    // power 2.4) and the three are weighted by green, red and blue.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    // The lighter colour's luminance plus 0.05 over the darker's: white on black gives 1.05 / 0.05
    // = 21, equal colours give 1.
    return std::max(x, y) / std::min(x, y);
}

TEST_P(RecordsAssetsTest, VerdictsAndAssessAgainAreThoseOfVarneHistoryAndAssess) {
    openFilled();
    fillTwin();
    onBoth("asset", {"add", "Plant A/Relay"});
    onBoth("assign", {"Plant A/Relay", "--kind", "Pick Up"});
    // A pick-up of 1 A + n x 0.25 A: at most 8 A up to test 28.
    onBoth("expect",
           {"Plant A/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "8A"});
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    // Adding the rule changes no stored verdict, so both libraries still agree.
    expectSameAsTwin("a rule changes no verdict until assessed");

    // Tests 34 .. 19: pick-ups that fail and pass, CT tests of an asset without rules.
    const QStringList ids = selectRows(15, 30);
    ASSERT_TRUE(window_.action("assessAgain")->isEnabled());
    window_.action("assessAgain")->trigger();
    window_.jobs().waitUntilEnded();
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Information);
    // The window's message must match what `varne assess` printed for the same tests.
    EXPECT_EQ(told(), onTwin("assess", testOptions(ids)));
    EXPECT_TRUE(told().contains("2 failed")) << told().toStdString();
    expectSameAsTwin("assessed again");

    // The verdict filter selects what --verdict does; the column says the verdict.
    QComboBox& verdicts = *window_.filterBar().verdictBox();
    const auto& model = window_.model();
    // Index 0 applies no verdict filter; the three after it each select one verdict.
    ASSERT_EQ(verdicts.count(), 4);
    for (int choice = 1; choice < verdicts.count(); ++choice) {
        verdicts.setCurrentIndex(choice);
        const QString verdict = verdicts.currentText();
        const QStringList expected =
            lines(varne("history", {"--verdict", QString(verdict).replace(' ', '-')}).out);
        ASSERT_FALSE(expected.isEmpty()) << verdict.toStdString();
        EXPECT_EQ(copiedRows(), expected) << verdict.toStdString();
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.index(row, records::RecordTableModel::VerdictColumn).data(), verdict);
        }
    }
    verdicts.setCurrentIndex(0);
    EXPECT_EQ(model.rowCount(), 50);
    // Ascending order puts "fail" rows first and "pass" rows last.
    window_.table().sortByColumn(records::RecordTableModel::VerdictColumn, Qt::AscendingOrder);
    window_.model().waitForSort();
    EXPECT_EQ(model.rowAt(0)->verdict, "fail");
    EXPECT_EQ(model.rowAt(model.rowCount() - 1)->verdict, "pass");

    // Readable in a light and in a dark palette, a failure marked by more than its colour.
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    const QPalette before = QApplication::palette();
    for (const QPalette& palette : {before, dark}) {
        QApplication::setPalette(palette);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex cell = model.index(row, records::RecordTableModel::VerdictColumn);
            const QVariant background = cell.data(Qt::BackgroundRole);
            const QVariant foreground = cell.data(Qt::ForegroundRole);
            // Without a foreground colour the palette's text colour is the one drawn.
            const QColor text =
                foreground.isValid() ? foreground.value<QColor>() : palette.color(QPalette::Text);
            // Rows alternate between Base and AlternateBase, so the text must read on both unless
            // the cell sets its own background.
            for (const QPalette::ColorRole base : {QPalette::Base, QPalette::AlternateBase}) {
                const QColor behind =
                    background.isValid() ? background.value<QColor>() : palette.color(base);
                // 4.5 is the least contrast allowed for text.
                EXPECT_GE(contrast(text, behind), 4.5) << cell.data().toString().toStdString();
            }
            const QFont font = cell.data(Qt::FontRole).value<QFont>();
            // Only a failure is bold and has its own background, so it is marked by more than its
            // colour.
            EXPECT_EQ(font.bold(), cell.data() == "fail");
            EXPECT_EQ(background.isValid(), cell.data() == "fail");
        }
    }
    // The application's palette restored for the tests that follow.
    QApplication::setPalette(before);
}

TEST_P(RecordsAssetsTest, TheDriftPlotShowsTheSeriesOfTheAssetsPdfReport) {
    openWithRelay();
    records::DriftPlotDock& dock = window_.driftPlot();
    ASSERT_TRUE(dock.isVisible());
    // With no asset chosen the dock shows no plot.
    EXPECT_FALSE(dock.plot().isVisible()) << "no asset chosen";

    // The pick-ups of tests 0, 3 .. 48: 1 A + n x 0.25 A, oldest first, failed above 8 A.
    clickNode({AssetScope::Kind::Asset, "Plant A/Relay"});
    waitForDrift();
    ASSERT_EQ(dock.allSeries().size(), 1u);
    EXPECT_FALSE(dock.quantityBox().isVisible()) << "one series needs no chooser";
    ASSERT_TRUE(dock.plot().isVisible());
    const auto& series = dock.plot().series();
    ASSERT_TRUE(series.has_value());
    ASSERT_EQ(series->points.size(), 17u);
    // Point i holds test n = 3i, so i = 0..16 covers tests 0..48. Test 28 gives 1 + 28 x 0.25 = 8
    // A, still within at most 8 A; i = 10 is test 30 at 8.5 A, the first to fail.
    for (std::size_t i = 0; i < series->points.size(); ++i) {
        const double n = 3.0 * static_cast<double>(i);
        EXPECT_NEAR(series->points[i].measured, 1.0 + n * 0.25, 1e-4) << i;
        EXPECT_EQ(series->points[i].verdict,
                  n <= 28 ? assessment::Verdict::Pass : assessment::Verdict::Fail)
            << i;
        ASSERT_EQ(series->points[i].rules.size(), 1u);
        ASSERT_TRUE(series->points[i].rules[0].max.has_value());
        EXPECT_DOUBLE_EQ(*series->points[i].rules[0].max, 8.0);
    }
    ASSERT_EQ(varne("export",
                    {"--format", "pdf", "--asset", "Plant A/Relay", "--output", path("relay.pdf")})
                  .exitCode,
              0);
    // The dock's caption, spaces evened out, must appear in the text of the asset's PDF report.
    EXPECT_TRUE(pdfText(path("relay.pdf")).simplified().contains(dock.shownText().simplified()))
        << dock.shownText().toStdString();
    // Drawn: the failed values' marks in the fail colour, on the palette's base.
    const QImage drawn = dock.plot().grab().toImage();
    // Counts pixels within a summed red, green and blue difference under 24 of a colour, so
    // anti-aliased marks still count.
    const auto pixelsNear = [&](const QColor& colour) {
        int found = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                found += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                     std::abs(c.blue() - colour.blue()) <
                                 24
                             ? 1
                             : 0;
            }
        }
        return found;
    };
    // A base of lightness under 0.5 is taken as dark, and the fail colour for a dark palette is
    // expected there.
    const bool dark = dock.plot().palette().color(QPalette::Base).lightnessF() < 0.5;
    EXPECT_GT(pixelsNear(dark ? QColor(0xFF, 0x6B, 0x5B) : QColor(0xC0, 0x39, 0x2B)), 50);
    // More than half the plot shows the palette's base colour.
    EXPECT_GT(pixelsNear(dock.plot().palette().color(QPalette::Base)),
              drawn.width() * drawn.height() / 2);

    // The pointer on a point tells its test; a click makes that test the table's current row.
    const std::vector<QPointF>& marks = dock.plot().pointPositions();
    ASSERT_EQ(marks.size(), series->points.size());
    const std::size_t last = marks.size() - 1;
    // A pointer two pixels off the last mark still finds it; a point far outside the plot finds
    // none.
    EXPECT_EQ(dock.plot().pointAt(marks[last] + QPointF(2, -2)), last);
    EXPECT_FALSE(dock.plot().pointAt(QPointF(-50, -50)).has_value());
    const QString told = dock.plot().pointText(last);
    // The last point is test 48: 1 + 48 x 0.25 = 13 A, a failure.
    EXPECT_TRUE(told.contains("13") && told.contains("fail")) << told.toStdString();
    // Clicking the mark makes its test the table's current row.
    QTest::mouseClick(&dock.plot(), Qt::LeftButton, {}, marks[last].toPoint());
    const QModelIndex current = window_.table().currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(window_.model().rowAt(current.row())->fingerprint.toStdString(),
              series->points[last].test);

    // A level: the series of every asset below it, chosen one by one.
    clickNode({AssetScope::Kind::Asset, "Plant A"});
    waitForDrift();
    ASSERT_EQ(
        varne("export", {"--format", "pdf", "--asset", "Plant A", "--output", path("plant.pdf")})
            .exitCode,
        0);
    const QString plant = pdfText(path("plant.pdf")).simplified();
    // A level plots the series of the assets below it; the chooser only shows with more than one.
    const std::size_t count = dock.allSeries().size();
    ASSERT_GE(count, 1u);
    EXPECT_EQ(dock.quantityBox().isVisible(), count > 1);
    for (int choice = 0; choice < static_cast<int>(count); ++choice) {
        // Each choice shows that series, whose caption must be in the level's PDF report.
        dock.quantityBox().setCurrentIndex(choice);
        EXPECT_EQ(dock.plot().series()->quantity,
                  dock.allSeries()[static_cast<std::size_t>(choice)].quantity);
        EXPECT_TRUE(plant.contains(dock.shownText().simplified()))
            << dock.shownText().toStdString();
    }

    // Nothing plotted for an asset without two checked tests.
    clickNode({AssetScope::Kind::Asset, "Plant B"});
    waitForDrift();
    EXPECT_FALSE(dock.plot().isVisible());
    // Plant B has no tests, so no quantity has the two tests a plot needs.
    EXPECT_EQ(dock.shownText(), "No quantity of Plant B has two tests to plot.");
}

// The drift series are read on a thread of their own: "Loading…" meanwhile, and of assets chosen
// one after another only the last one's series are ever shown.
TEST_P(RecordsAssetsTest, TheDriftPlotShowsOnlyTheLastAssetChosen) {
    openWithRelay();
    records::DriftPlotDock& dock = window_.driftPlot();
    ASSERT_TRUE(dock.isVisible());
    const QString relay = "Plant A/Relay";
    // What the plot shows as the window runs, each time it changes.
    QStringList shown;
    // An interval of 0 fires on each pass of the event loop, so every change of what the dock
    // shows is recorded once.
    QTimer watch;
    watch.setInterval(0);
    const auto look = [&] {
        const QString now = dock.loading() ? QStringLiteral("loading") : dock.shownText();
        if (shown.isEmpty() || shown.last() != now) {
            shown << now;
        }
    };
    QObject::connect(&watch, &QTimer::timeout, look);
    watch.start();
    struct Case {
        QStringList clicked;
        const char* shownAtLast; // the caption's asset, or the note
    };
    // Each first click chooses another asset than the last one before it.
    const Case cases[] = {
        {{relay, "Plant B"}, "No quantity of Plant B has two tests to plot."},
        {{"Plant A", "Plant B", relay}, "Plant A/Relay"},
        {{"Plant B", relay, "Plant B"}, "No quantity of Plant B has two tests to plot."},
    };
    for (const Case& c : cases) {
        window_.waitForAssetReads();
        shown.clear();
        for (const QString& asset : c.clicked) {
            clickNode({AssetScope::Kind::Asset, asset});
            // Each click starts a read at once, and the dock names the asset clicked.
            EXPECT_TRUE(dock.loading());
            EXPECT_EQ(dock.asset(), asset);
        }
        EXPECT_EQ(dock.shownText(), "Loading…");
        EXPECT_FALSE(dock.plot().isVisible());
        // Records "loading" now, in case the timer has not fired since the clicks.
        look();
        waitForDrift();
        QTest::qWait(300); // long enough for a read that would come late
        EXPECT_TRUE(dock.shownText().contains(c.shownAtLast)) << dock.shownText().toStdString();
        EXPECT_EQ(dock.asset(), c.clicked.last());
        EXPECT_EQ(shown.last(), dock.shownText());
        // Only two states after the clicks: loading, then the last asset's series; a late read of
        // an earlier asset would add a third.
        EXPECT_EQ(shown.size(), 2) << "nothing but the last asset's series after Loading…: "
                                   << shown.join(" | ").toStdString();
        if (c.clicked.last() == relay) {
            ASSERT_TRUE(dock.plot().isVisible());
            ASSERT_TRUE(dock.plot().series().has_value());
            EXPECT_EQ(dock.plot().series()->asset, relay.toStdString());
            EXPECT_EQ(dock.plot().series()->points.size(), 17u);
        } else {
            EXPECT_FALSE(dock.plot().isVisible());
        }
    }

    // Read again (a reload), the plot of the asset shown stays until its series are in.
    clickNode({AssetScope::Kind::Asset, relay});
    waitForDrift();
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    // After the reload the plot stays visible while the series are read again.
    EXPECT_TRUE(dock.plot().isVisible());
    waitForDrift();
    // The series read again still holds the relay's 17 points.
    EXPECT_EQ(dock.plot().series()->points.size(), 17u);
}

TEST_P(RecordsAssetsTest, AnExportOrPrintOfAnAssetsTestsCarriesItsFields) {
    openFilled();
    ASSERT_EQ(varne("asset", {"edit", "Plant A/CT 1", "--maker", "Kestrel", "--serial", "K-11",
                              "--interval", "24", "--notes", "Bay 1, phase A"})
                  .exitCode,
              0);
    // One note on the first row's test, which the CT 1 report must carry.
    ASSERT_EQ(varne("note", {window_.model().rowAt(0)->fingerprint.left(10), "Checked"}).exitCode,
              0);
    window_.action("reload")->trigger();
    window_.waitForAssetReads();
    clickNode({AssetScope::Kind::Asset, "Plant A"});
    const QStringList twin{"--asset", "Plant A"};
    // The window's export is chosen by the file's extension: JSON here, PDF below, each compared
    // with the command's export of the same asset.
    ASSERT_TRUE(window_.exportTo(path("window.json")));
    EXPECT_EQ(readFile(path("window.json")).toStdString(),
              varne("export", QStringList{"--format", "json"} + twin).out.toStdString());
    ASSERT_TRUE(window_.exportTo(path("window.pdf")));
    ASSERT_EQ(varne("export", QStringList{"--format", "pdf", "--output", path("varne.pdf")} + twin)
                  .exitCode,
              0);
    const QString expected = pdfText(path("varne.pdf"));
    // The level's report names the asset.
    ASSERT_TRUE(expected.contains("Asset")) << expected.toStdString();
    clickNode({AssetScope::Kind::Asset, "Plant A/CT 1"});
    ASSERT_TRUE(window_.exportTo(path("ct.pdf")));
    ASSERT_EQ(varne("export", {"--format", "pdf", "--output", path("varne-ct.pdf"), "--asset",
                               "Plant A/CT 1"})
                  .exitCode,
              0);
    const QString expectedCt = pdfText(path("varne-ct.pdf"));
    // The asset's serial, maker, interval, notes and the test's note must all be in its report.
    for (const char* field : {"K-11", "Kestrel", "24 months", "Bay 1, phase A", "Note "}) {
        EXPECT_TRUE(expectedCt.contains(field)) << field;
    }
    EXPECT_EQ(pdfText(path("ct.pdf")).toStdString(), expectedCt.toStdString());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("printed.pdf"));
    // Printing the chosen asset to a PDF printer must give the same text as the command's export.
    ASSERT_TRUE(window_.printTo(printer));
    EXPECT_EQ(pdfText(path("printed.pdf")).toStdString(), expectedCt.toStdString());
    clickNode({AssetScope::Kind::Asset, "Plant A"});
    // The first PDF, exported with Plant A chosen, must match the command's export of Plant A.
    EXPECT_EQ(pdfText(path("window.pdf")).toStdString(), expected.toStdString());
}

// Every test of the suite runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsAssetsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// On SQLite a note waits for every other program's change (on PostgreSQL only edits of assets
// and assignments wait for each other).
class RecordsChangeWaitTest : public RecordsAssetsTest {};

// A note added while another program holds a change waits for it, its status bar saying so,
// and is then added.
TEST_P(RecordsChangeWaitTest, ANoteWaitsForAnotherProgramsChangeSayingSoInTheStatusBar) {
    openFilled();
    window_.table().selectRow(3);
    QStringList messages;
    QObject::connect(window_.statusBar(), &QStatusBar::messageChanged,
                     [&](const QString& text) { messages << text; });
    // Set by the other thread once its change is open, so the note is only added while the change
    // is held.
    std::promise<void> holding;
    // The location is copied into the thread, which opens its own library for editing.
    std::thread other([&, location = location()] {
        library::RecordLibrary holder(location, library::RecordLibrary::Access::Edit);
        library::EditTransaction change(holder);
        holding.set_value();
        // The change is held for 3 s, long enough for the note to wait and the status bar to say
        // so.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        change.commit();
    });
    holding.get_future().wait();
    modal_.next<records::NoteDialog>([](records::NoteDialog& d) {
        QTest::keyClicks(&d.editor(), "After the other");
        QTest::keyClick(&d.editor(), Qt::Key_Return, Qt::ControlModifier);
    });
    // The trigger returns only when the note dialog has closed and the note has been added.
    window_.action("addNote")->trigger();
    // The other thread ends once its change is committed.
    other.join();
    ASSERT_TRUE(modal_.done());
    EXPECT_TRUE(told().startsWith("Added a note")) << told().toStdString();
    // The first status message must be the wait notice.
    EXPECT_EQ(messages.value(0), "Waiting for another program's change to the library…");
}

// Only SQLite: the note waits there for any other program's change.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsChangeWaitTest, testing::Values(Engine::SQLite),
                         engineName);

} // namespace
} // namespace varne::test
