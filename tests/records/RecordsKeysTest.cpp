// The records window's keys and words as a desktop user meets them: every shortcut of the window
// from every field of it, F5 as Reload, the download's and the library's messages in the
// window's words, a note of any length, a date typed as ISO writes it and the date presets.

#include "LibraryEngines.h"
#include "RecordsWindowFixture.h"
#include "base/ShippedDefaults.h"
#include "library/Notes.h"
#include "library/RecordLibrary.h"
#include "library/TestKey.h"
#include "library/TextBounds.h"
#include "link/UiStepController.h"
#include "records/DatePresets.h"
#include "records/DownloadFromTester.h"
#include "records/IsoDateEdit.h"
#include "records/NoteDialog.h"
#include "records/RecordFilterBar.h"
#include "records/WindowWording.h"
#include "support/ProcessRunner.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varne::test {
namespace {

// Closes every modal dialog that an action opens (a file dialog, the print preview …) as soon
// as it shows, and counts them.
class DialogCloser {
public:
    // Polls every 20 ms for the active modal widget and rejects it when it is a visible QDialog. A
    // timer keeps firing inside a modal dialog's nested event loop, so a dialog that an action
    // opens modally is closed and the action's trigger can return.
    DialogCloser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                dialog != nullptr && dialog->isVisible()) {
                ++closed_;
                dialog->reject();
            }
        });
        timer_.start();
    }
    // Counts every dialog the timer has rejected since construction, across all fields and keys of
    // a test.
    int closed() const { return closed_; }

private:
    QTimer timer_;
    int closed_ = 0;
};

// An empty subclass so the fixture can take the engine parameter that INSTANTIATE_TEST_SUITE_P
// supplies below.
class RecordsKeysTest : public RecordsWindowFixture {};

// Each key pressed in each field of the window runs the window's action (and only it).
TEST_P(RecordsKeysTest, EveryShortcutOfTheWindowWorksFromEveryField) {
    // openFilled gives the window 50 rows; the assertion after the date is set shows that the
    // first-day filter from 2026-11-01 still leaves all 50 rows.
    openFilled();
    records::RecordFilterBar& bar = window_.filterBar();
    bar.sinceEdit()->setDate(QDate(2026, 11, 1));
    // The click ticks the first-day check, which enables the date edit; a disabled widget cannot
    // take the focus, so without the click the "first day" field could not be tested.
    QTest::mouseClick(bar.sinceCheck(), Qt::LeftButton);
    ASSERT_TRUE(bar.sinceEdit()->isEnabled());
    ASSERT_EQ(window_.model().rowCount(), 50);
    // With a row selected, actions that work on a selection, such as assigning or adding a note,
    // have something to act on.
    window_.table().selectRow(1);
    const std::map<QString, QWidget*> fields{{"search box", bar.searchBox()},
                                             {"first day", bar.sinceEdit()},
                                             {"kind", bar.kindBox()},
                                             {"verdict", bar.verdictBox()}};
    // One key to press: `action` names the single action it must trigger, and nullptr means it
    // must trigger none of them.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* action;
    };
    // F5 and Ctrl+R both expect reload. Ctrl+K and Ctrl+U are keys that no action may answer from
    // these fields.
    const Key keys[] = {
        {Qt::Key_E, Qt::ControlModifier, "export"},
        {Qt::Key_I, Qt::ControlModifier, "import"},
        {Qt::Key_P, Qt::ControlModifier, "print"},
        {Qt::Key_T, Qt::ControlModifier, "assignTo"},
        {Qt::Key_M, Qt::ControlModifier, "addNote"},
        {Qt::Key_R, Qt::ControlModifier, "reload"},
        {Qt::Key_F5, Qt::NoModifier, "reload"},
        {Qt::Key_K, Qt::ControlModifier, nullptr},
        {Qt::Key_U, Qt::ControlModifier, nullptr},
        {Qt::Key_G, Qt::ControlModifier, "assessAgain"},
    };
    // Lives across both loops, so every dialog opened by any key in any field is closed while the
    // 100 ms wait below runs.
    DialogCloser closer;
    for (const auto& [name, field] : fields) {
        for (const Key& key : keys) {
            field->setFocus(Qt::OtherFocusReason);
            // Activating the window can move the focus, so the field is given the focus again
            // after activation, and then the test waits until it actually holds it.
            window_.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
            field->setFocus(Qt::OtherFocusReason);
            QWidget* const focused = field; // a lambda may not take a structured binding
            ASSERT_TRUE(waitFor([focused] { return focused->hasFocus(); }, 2000))
                << name.toStdString();
            // The spies are built anew for each key so each count starts at zero. Actions are
            // keyed by objectName, so an action found both among the children and in actions() is
            // watched only once; unnamed actions are skipped.
            std::map<QString, std::unique_ptr<QSignalSpy>> spies;
            for (QAction* a : window_.findChildren<QAction*>() + window_.actions()) {
                if (!a->objectName().isEmpty() && !spies.contains(a->objectName())) {
                    spies[a->objectName()] = std::make_unique<QSignalSpy>(a, &QAction::triggered);
                }
            }
            QTest::keyClick(field, key.key, key.modifiers);
            QTest::qWait(100); // a dialog opened is closed meanwhile
            // A readable form of the key, such as "Ctrl+E", used in the failure messages below.
            const QString pressed = QKeySequence(key.key | key.modifiers).toString();
            for (const auto& [action, spy] : spies) {
                // Only the named action may count one trigger; every other named action must count
                // none, which also catches a key that reaches two actions.
                const bool wanted = key.action != nullptr && action == key.action;
                EXPECT_EQ(spy->count(), wanted ? 1 : 0)
                    << pressed.toStdString() << " in the " << name.toStdString() << ": "
                    << action.toStdString();
            }
        }
    }
    // Export, import, print and assign each open a dialog, and there are four fields, so at least
    // 4 × 4 = 16 dialogs are closed.
    EXPECT_GE(closer.closed(), 4 * 4) << "export, import, print and assign dialogs, per field";
}

// The editing keys of a field stay the field's: Ctrl+A selects its text, not the rows.
TEST_P(RecordsKeysTest, AFieldKeepsItsEditingKeys) {
    openFilled();
    QLineEdit* search = window_.filterBar().searchBox();
    search->setFocus(Qt::OtherFocusReason);
    // Types "curve" so the selection, copy and delete checks below have known text.
    QTest::keyClicks(search, "curve");
    QSignalSpy selectAll(window_.action("selectAll"), &QAction::triggered);
    QSignalSpy copy(window_.action("copy"), &QAction::triggered);
    // Ctrl+A must select the field's whole text rather than trigger the window's selectAll action,
    // which the spy checks at the end.
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(search->selectedText(), "curve");
    QTest::keyClick(search, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "curve");
    // Home clears the selection and puts the caret at the start, so Delete removes only the first
    // character: "curve" becomes "urve".
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), "urve");
    EXPECT_EQ(selectAll.count(), 0);
    EXPECT_EQ(copy.count(), 0);
}

TEST_P(RecordsKeysTest, F5ReloadsAndTheDownloadHasAKeyOfItsOwnThatNoOtherActionHas) {
    openFilled();
    QAction* reload = window_.action("reload");
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->shortcuts().contains(QKeySequence(Qt::Key_F5)));
    EXPECT_TRUE(reload->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_R)));
    QAction* download = window_.action("downloadFromTester");
    // shortcut() returns only the first of an action's key sequences; the download has exactly
    // Ctrl+D there.
    EXPECT_EQ(download->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));

    // Every key is one action's: an ambiguous key runs none of them.
    std::map<QString, QString> owners;
    for (QAction* a : window_.findChildren<QAction*>() + window_.actions()) {
        for (const QKeySequence& keys : a->shortcuts()) {
            // The map records the first owner of each key string. A failed emplace is accepted
            // only when the same action meets the key again, which happens because an action can
            // appear in both lists.
            const auto [at, added] = owners.emplace(keys.toString(), a->objectName());
            EXPECT_TRUE(added || at->second == a->objectName())
                << keys.toString().toStdString() << ": " << at->second.toStdString() << " and "
                << a->objectName().toStdString();
        }
    }

    // F5 reads the library again: a test imported meanwhile is shown.
    ASSERT_EQ(window_.model().rowCount(), 50);
    // The import adds five tests to the library from a separate process, so after F5 the window
    // must show 50 + 5 = 55 rows.
    ASSERT_EQ(varne("import", {saveDownload("c.bin", 60, 5, 10)}).exitCode, 0);
    window_.filterBar().searchBox()->setFocus(Qt::OtherFocusReason);
    // F5 is pressed in the search box, so Reload must be reachable from a text field.
    QTest::keyClick(window_.filterBar().searchBox(), Qt::Key_F5);
    EXPECT_EQ(window_.model().rowCount(), 55);
}

TEST(DownloadWordingTest, TheDialogsAndTheCommandLinesTextsBecomeTheWindowsWords) {
    struct Case {
        std::string caption;
        std::string text;
        QString wanted;
    };
    // Each case gives the caption and text of a download message, together with a part the
    // window's words must contain. The second case shows that a detail line after a known message
    // is kept, and the last case shows that an unknown text passes through unchanged.
    const Case cases[] = {
        {"", kTesterNotFoundText, "No tester was found."},
        {"", std::string(kTesterNotFoundText) + "\n/dev/ttyUSB0: Permission denied",
         "\n/dev/ttyUSB0: Permission denied"},
        {"", kCommunicationFailedText, "The tester stopped answering"},
        {"", "Report is not found in the tester!!!", "The tester holds no tests"},
        {"", "Can not find Varne_wordlabel.abl!!!", "Configure/Varne_wordlabel.abl is missing"},
        {"Save Success!!!", "Txt report save as Varne_Report/Varne_Report.txt",
         "Text report saved as Varne_Report/Varne_Report.txt."},
        {"Save Success!!!", "PDF report saved as Varne_Report/Varne_Report_1.pdf",
         "PDF report saved as Varne_Report/Varne_Report_1.pdf."},
        {"Save Success!!!", "Word report saved as Varne_Report/Varne_Report_2.docx",
         "Word report saved as Varne_Report/Varne_Report_2.docx."},
        {"",
         "The report is written, but the record library is not updated: locked. The raw "
         "download is kept in raw/a.bin; varne import adds it to the library later.",
         "File > Import adds it to the library later."},
        {"", "A message of its own", "A message of its own"},
    };
    for (const Case& c : cases) {
        const QString words = records::DownloadMessageInWindowWords(c.caption, c.text);
        EXPECT_TRUE(words.contains(c.wanted)) << c.text << "\n→ " << words.toStdString();
        // None of the outputs may keep a wording of the command-line program, such as a call to
        // `varne` or a "!!!".
        for (const char* legacy : {"!!!", "can not", "Can not", "save as", "varne ", "It may be"}) {
            EXPECT_FALSE(words.contains(QLatin1String(legacy))) << words.toStdString();
        }
    }
    EXPECT_EQ(records::TesterStateInWindowWords(kGetReportText), "ready");
    EXPECT_EQ(records::TesterStateInWindowWords(kGettingReportText), "downloading…");
    EXPECT_EQ(records::TesterStateInWindowWords(kConnectTesterText), "not found");
    // The command hint after the semicolon must become the menu path, and the semicolon a colon,
    // while the library's own sentence before it stays the same.
    const QString refused = records::LibraryRefusalInWindowWords(
        "2 tests belong to Plant A or an asset below it; varne unassign --asset moves them off it "
        "first");
    EXPECT_TRUE(refused.startsWith("2 tests belong to Plant A or an asset below it: "))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains("Assets > Unassign")) << refused.toStdString();
    EXPECT_FALSE(refused.contains("varne")) << refused.toStdString();
    for (const QString& cli :
         {QString("the record library /tmp/x.sqlite does not exist: varne get, varne import and "
                  "varne asset add make it"),
          QString("North/Bay 3 has 2 expectations (varne expect North/Bay 3 --list shows them); "
                  "there is no expectation 4"),
          QString("there is no asset North/Bay 9 (varne asset add adds it)"),
          QString("the asset North/Bay 3 is already there (varne asset edit changes it)")}) {
        const QString words = records::LibraryRefusalInWindowWords(cli);
        EXPECT_FALSE(words.contains("varne")) << words.toStdString();
        // section() with the regex returns the text before the first ':' or '(', for example
        // "there is no asset North/Bay 9 ". That part must match the original, so only the hint
        // that follows is rewritten.
        EXPECT_EQ(words.section(QRegularExpression("[:(]"), 0, 0),
                  cli.section(QRegularExpression("[:(]"), 0, 0))
            << "the library's own words stay: " << words.toStdString();
    }
}

TEST_P(RecordsKeysTest, AnAssetWithTestsIsNotRemovedAndTheWindowSaysHowInItsOwnWords) {
    openFilled();
    // Plant A/CT 1 holds tests in the filled library, so removing it must be refused and the
    // refusal shown in the message bar.
    ASSERT_TRUE(window_.assetTree().choose({records::AssetScope::Kind::Asset, "Plant A/CT 1"}));
    window_.action("removeAsset")->trigger();
    const QString told = window_.messageBar().text();
    EXPECT_TRUE(told.startsWith("The asset Plant A/CT 1 was not removed: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("Assets > Unassign")) << told.toStdString();
    EXPECT_FALSE(told.contains("varne")) << told.toStdString();
}

// A note longer than a line edit takes (32,767 characters), pasted with line breaks, is added
// whole, as `varne note` adds it.
TEST_P(RecordsKeysTest, ANoteOfAnyLengthIsAddedWhole) {
    openFilled();
    window_.table().selectRow(2);
    const QString fingerprint = window_.model().rowAt(2)->fingerprint;
    QString pasted;
    // Sentences of about 60 characters are added until there are at least 40,000 characters, with
    // a line break after every 50th sentence (i = 49, 99, …) and a space after the others.
    for (int i = 0; pasted.size() < 40000; ++i) {
        pasted +=
            QStringLiteral("Line %1 of the commissioning record, relay settings as found.").arg(i);
        pasted += i % 50 == 49 ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    // trimmed() drops the space left after the last sentence. The stored note is expected to have
    // each line break turned into a space.
    pasted = pasted.trimmed();
    QString expected = pasted;
    expected.replace('\n', ' ');
    bool shown = false;
    // Triggering addNote shows the note dialog modally and does not return until it closes, so the
    // paste and the Ctrl+Return that accepts the note run from a timer inside the dialog's event
    // loop.
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<records::NoteDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        QApplication::clipboard()->setText(pasted);
        dialog->editor().setFocus();
        QTest::keyClick(&dialog->editor(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&dialog->editor(), Qt::Key_Return, Qt::ControlModifier);
    });
    window_.action("addNote")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(window_.messageBar().text().startsWith("Added a note to test "))
        << window_.messageBar().text().left(200).toStdString();
    // A separate read-only handle reads the library, so the check sees what was written rather
    // than the window's model.
    library::RecordLibrary reader(location(), library::RecordLibrary::Access::Read);
    const std::vector<std::string> wanted{fingerprint.toStdString()};
    const auto tests = library::TestKeysOf(reader, wanted);
    ASSERT_EQ(tests.size(), 1u);
    const auto notes = library::NotesOf(reader, tests.front());
    ASSERT_EQ(notes.size(), 1u);
    // 32,767 is QLineEdit's default maximum length, so the pasted note is longer than a line edit
    // would accept.
    EXPECT_GT(expected.size(), 32767);
    EXPECT_EQ(QString::fromStdString(notes.front().text).size(), expected.size());
    EXPECT_EQ(QString::fromStdString(notes.front().text), expected);

    // Longer than the library keeps: said so, and not added (nor cut).
    bool refused = false;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<records::NoteDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Exactly kLongestNote characters must be accepted and one more must disable Ok. The
        // dialog is then rejected, so no second note is added.
        dialog->editor().setPlainText(QString(library::kLongestNote + 1, QChar('x')));
        refused = !dialog->buttons().button(QDialogButtonBox::Ok)->isEnabled();
        dialog->editor().setPlainText(QString(library::kLongestNote, QChar('x')));
        EXPECT_TRUE(dialog->buttons().button(QDialogButtonBox::Ok)->isEnabled());
        dialog->reject();
    });
    window_.action("addNote")->trigger();
    EXPECT_TRUE(refused);
}

// Only the SQLite engine runs the window tests of this suite.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsKeysTest, testing::Values(Engine::SQLite), engineName);

// Typed as ISO writes a date, in a date field that has the focus as a user gives it (a click,
// Tab), the date is the one typed.
TEST(IsoDateEditTest, ADateTypedAsIsoWritesItIsThatDate) {
    struct Case {
        QString typed;
        QDate wanted;
    };
    // The cases cover a year's first and last day, a leap day, a month and day given with one
    // digit, and a day inside the year.
    const Case cases[] = {
        {"2025-01-01", QDate(2025, 1, 1)},  {"2025-12-31", QDate(2025, 12, 31)},
        {"2024-02-29", QDate(2024, 2, 29)}, {"2025-1-5", QDate(2025, 1, 5)},
        {"2019-10-07", QDate(2019, 10, 7)},
    };
    QWidget window;
    QLineEdit before(&window);
    records::IsoDateEdit edit(&window);
    // 2026-12-13 differs from every case, so an edit that ignored the typing would fail the
    // comparison.
    edit.setDate(QDate(2026, 12, 13));
    edit.move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Case& c : cases) {
        before.setFocus(Qt::OtherFocusReason);
        // Tab from the line edit created before it gives the date edit the focus, as a user
        // tabbing into it would.
        QTest::keyClick(&before, Qt::Key_Tab);
        ASSERT_TRUE(edit.hasFocus());
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.date().toString(Qt::ISODate).toStdString(),
                  c.wanted.toString(Qt::ISODate).toStdString())
            << c.typed.toStdString();
        // Pasted whole.
        edit.setDate(QDate(2026, 12, 13));
        // The one-digit case is pasted in its zero-padded form; the other cases are pasted as
        // typed.
        QApplication::clipboard()->setText(c.typed == "2025-1-5" ? "2025-01-05" : c.typed);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.date().toString(Qt::ISODate).toStdString(),
                  c.wanted.toString(Qt::ISODate).toStdString())
            << "pasted " << c.typed.toStdString();
        // Clicked on its day, then typed.
        edit.setDate(QDate(2026, 12, 13));
        // The focus is moved away first, so the click is what gives the edit the focus.
        before.setFocus(Qt::OtherFocusReason);
        // The x position is the width of "2026-12-1", which lands within the day digits of the
        // shown 2026-12-13. Typing must still replace the whole date.
        QTest::mouseClick(
            &edit, Qt::LeftButton, {},
            QPoint(edit.fontMetrics().horizontalAdvance("2026-12-1"), edit.height() / 2));
        ASSERT_TRUE(edit.hasFocus());
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.date().toString(Qt::ISODate).toStdString(),
                  c.wanted.toString(Qt::ISODate).toStdString())
            << "clicked, then typed " << c.typed.toStdString();
    }
}

TEST(DatePresetsTest, ThisYearLastYearAndTheLast12Months) {
    // For 2024-02-29, this year is 2024, last year is 2023, and the last 12 months run from
    // 2023-03-01 to 2024-02-29 inclusive.
    const auto presets = records::DatePresets(QDate(2024, 2, 29));
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].first, QDate(2024, 1, 1));
    EXPECT_EQ(presets[0].last, QDate(2024, 12, 31));
    EXPECT_EQ(presets[1].first, QDate(2023, 1, 1));
    EXPECT_EQ(presets[1].last, QDate(2023, 12, 31));
    EXPECT_EQ(presets[2].first, QDate(2023, 3, 1));
    EXPECT_EQ(presets[2].last, QDate(2024, 2, 29));
}

TEST_P(RecordsKeysTest, ADatePresetShowsTheTestsOfItsDays) {
    openFilled();
    records::RecordFilterBar& bar = window_.filterBar();
    // Setting the days ticks both checks, and the rows shown must equal `varne history` for the
    // same single day.
    bar.setDays(QDate(2026, 11, 2), QDate(2026, 11, 2));
    EXPECT_TRUE(bar.sinceCheck()->isChecked());
    EXPECT_TRUE(bar.untilCheck()->isChecked());
    EXPECT_EQ(copiedRows(),
              lines(varne("history", {"--since", "2026-11-02", "--until", "2026-11-02"}).out));
    // The menu offers the presets of today, and Any Date.
    QMenu* menu = bar.datePresetsButton()->menu();
    ASSERT_NE(menu, nullptr);
    // The menu's entries are read after aboutToShow is emitted, as a user opening the menu would
    // trigger.
    emit menu->aboutToShow();
    QStringList names;
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            names << a->text();
        }
    }
    EXPECT_EQ(names, (QStringList{"This year", "Last year", "Last 12 months", "Any Date"}));
    // The last entry, Any Date, clears the first-day check and brings back all 50 rows.
    menu->actions().back()->trigger();
    EXPECT_FALSE(bar.sinceCheck()->isChecked());
    EXPECT_EQ(window_.model().rowCount(), 50);
}

// The window in a working directory whose port file is written only after the window started
// (the technician plugs the tester's adapter in and names its port then).
class RecordsPortFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The simulator must offer a device path, because the port file written later names it.
        ASSERT_FALSE(simulator_.devicePath().isEmpty());
        previous_ = std::filesystem::current_path();
        // The working directory becomes the test folder, so the relative Configure/ files the
        // window uses are the ones this test writes; the previous directory is kept so TearDown
        // can restore it.
        std::filesystem::current_path(dir_.path().toStdString());
        std::filesystem::create_directories("Configure");
        std::filesystem::copy_file(ShippedConfigureDirectory(VARNE_BUILD_BIN_DIR) /
                                       "Varne_wordlabel.abl",
                                   "Configure/Varne_wordlabel.abl");
        // The window is created before any Configure/Varne_Com.txt exists, which is the situation
        // under test.
        window_ = std::make_unique<records::RecordsWindow>();
        window_->openLibrary(libraryUrl());
        window_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The window is destroyed before the working directory is restored, so it does not outlive
        // the folder it was started in.
        window_.reset();
        std::filesystem::current_path(previous_);
    }

    SimulatorProcess simulator_;
    std::filesystem::path previous_;
    std::unique_ptr<records::RecordsWindow> window_;
};

TEST_P(RecordsPortFileTest, APortFileWrittenAfterTheStartIsReadForTheDownload) {
    // No tester yet: the window says so in its words.
    if (!window_->action("downloadFromTester")->isEnabled()) {
        EXPECT_FALSE(window_->downloadFromTester());
        const QString told = window_->messageBar().text();
        EXPECT_TRUE(told.startsWith("No tester was found.")) << told.toStdString();
        EXPECT_FALSE(told.contains("can not")) << told.toStdString();
    }
    // The port file holds the simulator's device path between the COMSTART and COMEND lines.
    writeFile(path("Configure/Varne_Com.txt"),
              "COMSTART\n" + simulator_.devicePath().toUtf8() + "\nCOMEND\n");
    window_->action("output_txt")->trigger();
    QAction* get = window_->action("downloadFromTester");
    // After output_txt is triggered, the download must become enabled within 5 s, which shows the
    // port file was read again.
    ASSERT_TRUE(waitFor([&] { return get->isEnabled(); }, 5000)) << "the port file is read again";
    get->trigger();
    ASSERT_TRUE(window_->tester().running());
    EXPECT_EQ(window_->tester().portName(), simulator_.devicePath());
    // The download may take up to 15 s; the simulator's 29 tests must all be new to the library.
    ASSERT_TRUE(waitFor([&] { return !window_->tester().running(); }, 15000));
    const QString told = window_->messageBar().text();
    EXPECT_TRUE(told.contains("Text report saved as ")) << told.toStdString();
    EXPECT_TRUE(told.contains("Library: 29 tests in this download, 29 new.")) << told.toStdString();
    // The progress bar was wide enough for its text at the last byte.
    const auto* progress = window_->findChild<QProgressBar*>("downloadProgress");
    ASSERT_NE(progress, nullptr);
    // With %v and %m both replaced by the maximum, the format becomes the text shown at the last
    // byte, the widest it gets; the bar's minimum width must fit that text.
    const QString last = progress->format()
                             .replace("%v", QString::number(progress->maximum()))
                             .replace("%m", QString::number(progress->maximum()));
    EXPECT_GE(progress->minimumWidth(), progress->fontMetrics().horizontalAdvance(last));
}

// The port-file test runs on the SQLite engine only.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsPortFileTest, testing::Values(Engine::SQLite), engineName);

} // namespace
} // namespace varne::test
