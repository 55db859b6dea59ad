/*
 * Drives the report dialog against the simulated tester (SimulatorProcess) in a temporary working
 * directory that holds the shipped configuration and, where a test needs one, a port file naming
 * the simulator's device. Each test builds its dialog through makeDialog, which hands over a fake
 * device map and a recording opener but keeps raw pointers to both. The test can then plug and
 * unplug the tester, or see what was opened, after the dialog owns them. The dialog's tick signal
 * is counted, so runTicks can wait for a set number of polling steps. The tests cover text and
 * Word downloads, a silent tester, the button following the device, the skin's geometry, the
 * window menu, keyboard closing and dragging.
 */
#include "ui/ReportDlg.h"

#include "app/DialogFixture.h"
#include "link/UiStepController.h"
#include "report/text/ReportDriver.h"
#include "report/word/DocxPackage.h"
#include "support/DemoReport.h"
#include "support/ProcessRunner.h"
#include "support/RecordingMessageSink.h"
#include "support/TestFiles.h"
#include "ui/AboutDlg.h"
#include "ui/SkinButton.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace varne {
namespace {

using test::FakeDeviceMap;
using test::readFile;
using test::runEventsUntil;
using test::SimulatorProcess;
using test::writeFile;

// Deadline for one unpaced download; when it runs out, the assertions print the simulator's log.
constexpr int kLongestDownloadMs = 15000;

// Keeps only the message texts, so that PrintToString gives readable failure output.
std::vector<std::string> textsOf(const test::RecordingMessageSink& sink) {
    std::vector<std::string> texts;
    for (const auto& message : sink.messages) {
        texts.push_back(message.text);
    }
    return texts;
}

// Notes each path it is asked to open and reports success, so no viewer starts and the Word test
// can check the one file that was opened.
class RecordingOpener : public DocumentOpener {
public:
    OpenOutcome Open(const std::filesystem::path& document) override {
        opened.push_back(document);
        return OpenOutcome::Opened;
    }
    std::vector<std::filesystem::path> opened;
};

class ReportDlgTest : public test::TemporaryWorkingDirectory {
protected:
    // The dialog with a device map that finds no bridge (the port file decides) and an opener
    // that only notes what it was asked to open.
    std::unique_ptr<CReportDlg> makeDialog() {
        auto map = std::make_unique<FakeDeviceMap>();
        // Raw pointer taken before the map is moved into the dialog; it stays valid only as long
        // as that dialog lives.
        deviceMap_ = map.get();
        auto opener = std::make_unique<RecordingOpener>();
        opener_ = opener.get();
        auto dialog = std::make_unique<CReportDlg>(messages_, std::move(map), std::move(opener));
        // Counts every tick of the dialog's timer; runTicks and the tick-timing check in the first
        // test read this counter.
        QObject::connect(dialog.get(), &CReportDlg::ticked, [this] { ++ticks_; });
        return dialog;
    }

    // Runs the event loop through `count` more timer ticks of the dialog.
    void runTicks(int count) {
        // The target is relative to the count now, so earlier ticks do not count; the timeout
        // allows one second per tick plus two, e.g. 2 ticks give 4000 ms.
        const int until = ticks_ + count;
        ASSERT_TRUE(runEventsUntil([&] { return ticks_ >= until; }, count * 1000 + 2000));
    }

    test::RecordingMessageSink messages_;
    FakeDeviceMap* deviceMap_ = nullptr;
    RecordingOpener* opener_ = nullptr;
    int ticks_ = 0;
};

TEST_F(ReportDlgTest, GetsTheReportFromTheTesterNamedInThePortFile) {
    SimulatorProcess simulator({"--no-pace"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    copyShippedConfiguration();
    writePortFile(simulator.devicePath());

    auto dialog = makeDialog();
    dialog->show();
    CSkinButton& button = dialog->getReportButton();
    EXPECT_EQ(button.text(), kGetReportText);
    EXPECT_TRUE(button.isEnabled());
    // Word is the default format; text is picked so that the report can be compared byte for byte.
    ASSERT_TRUE(dialog->wordFormatButton().isChecked());
    dialog->textFormatButton().click();

    const QString report = path("Varne_Report/Varne_Report.txt");
    std::optional<int> writtenAtTick;
    // startTick is captured by value when connecting, so writtenAtTick counts ticks from the
    // click; the file is checked once per tick, giving the tick in which it first appeared.
    QObject::connect(dialog.get(), &CReportDlg::ticked, [&, startTick = ticks_] {
        if (!writtenAtTick && QFile::exists(report)) {
            writtenAtTick = ticks_ - startTick;
        }
    });
    // The click alone, before any event is run, switches the dialog to busy: caption changed,
    // button disabled, wait cursor, port opened.
    button.click();
    EXPECT_EQ(button.text(), kGettingReportText);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(dialog->sharedState().busy);
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(dialog->isPortOpen());

    ASSERT_TRUE(runEventsUntil([&] { return writtenAtTick.has_value(); }, kLongestDownloadMs))
        << simulator.stopAndTakeLog().constData();
    // Handshake written at tick 1, accepted at 2; report requested at 3, written at 4.
    EXPECT_EQ(*writtenAtTick, 4);
    EXPECT_EQ(readFile(report), test::expectedDemoTextReport());
    EXPECT_EQ(button.text(), kGetReportText);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(dialog->sharedState().busy);
    EXPECT_NE(dialog->cursor().shape(), Qt::WaitCursor);
    // After a report is written the port is closed, unlike the failed download below, where it
    // stays open.
    EXPECT_FALSE(dialog->isPortOpen());
    EXPECT_EQ(QDir(path("Varne_Report/raw")).entryList({"*.bin"}, QDir::Files).size(), 1);
    // Exactly one message: the success notice naming the absolute path of the text report.
    ASSERT_EQ(messages_.messages.size(), 1u) << testing::PrintToString(textsOf(messages_));
    EXPECT_EQ(messages_.messages[0].caption, "Save Success!!!");
    EXPECT_EQ(messages_.messages[0].text,
              "Txt report save as " +
                  QFile::encodeName(QDir(dir_.path()).filePath("Varne_Report/Varne_Report.txt"))
                      .toStdString());
}

TEST_F(ReportDlgTest, TheWordReportIsSavedFromTheTemplateAndOpened) {
    SimulatorProcess simulator({"--no-pace"});
    copyShippedConfiguration();
    writePortFile(simulator.devicePath());

    auto dialog = makeDialog();
    dialog->show();
    ASSERT_TRUE(dialog->wordFormatButton().isChecked());
    dialog->getReportButton().click();
    // Waits for busy to clear rather than for a file, because the Word file's name is only matched
    // by pattern below.
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->sharedState().busy; }, kLongestDownloadMs))
        << simulator.stopAndTakeLog().constData();

    const QStringList reports =
        QDir(path("Varne_Report")).entryList({"Varne_Report_*.docx"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1) << testing::PrintToString(textsOf(messages_));
    ASSERT_EQ(opener_->opened.size(), 1u);
    // The opener received the saved file; only the file names are compared.
    EXPECT_EQ(opener_->opened[0].filename().string(), reports[0].toStdString());
    std::string error;
    const auto package = DocxPackage::Load(path("Varne_Report/" + reports[0]).toStdString(), error);
    ASSERT_TRUE(package) << error;
    std::string xml;
    ASSERT_TRUE(package->ReadEntry(package->mainDocumentPart(), xml, error)) << error;
    // A heading from the template in the main part shows the document was built from it.
    EXPECT_NE(xml.find("Excitation Curve"), std::string::npos);
    // In Word format no text report is written.
    EXPECT_FALSE(QFile::exists(path("Varne_Report/Varne_Report.txt")));
    EXPECT_FALSE(dialog->isPortOpen());
}

// Labels that name no bookmark of the template: the report is saved, and the user learns that
// it holds none of the results.
TEST_F(ReportDlgTest, AWordReportWithoutResultsIsSavedAndSaidSo) {
    SimulatorProcess simulator({"--no-pace"});
    copyShippedConfiguration();
    // Overwrites the copied label file with names that match no bookmark.
    writeFile(path("Configure/Varne_wordlabel.abl"), "NoSuchBookmark1\nNoSuchBookmark2\n");
    writePortFile(simulator.devicePath());

    auto dialog = makeDialog();
    dialog->show();
    ASSERT_TRUE(dialog->wordFormatButton().isChecked());
    dialog->getReportButton().click();
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->sharedState().busy; }, kLongestDownloadMs))
        << simulator.stopAndTakeLog().constData();

    EXPECT_EQ(QDir(path("Varne_Report")).entryList({"Varne_Report_*.docx"}, QDir::Files).size(), 1);
    // The success notice comes first, then an error-kind message saying the report holds no
    // results.
    ASSERT_EQ(messages_.messages.size(), 2u) << testing::PrintToString(textsOf(messages_));
    EXPECT_EQ(messages_.messages[0].caption, "Save Success!!!");
    EXPECT_EQ(messages_.messages[1].text, kWordReportWithoutResults);
    EXPECT_EQ(messages_.messages[1].kind, MessageKind::Error);
}

TEST_F(ReportDlgTest, ATesterThatDoesNotAnswerIsReportedOnce) {
    SimulatorProcess simulator({"--no-pace", "--fault", "no-reply"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    copyShippedConfiguration();
    writePortFile(simulator.devicePath());
    // An earlier report is written first, so the failed download can be shown to leave it
    // untouched.
    writeFile(path("Varne_Report/Varne_Report.txt"), "an earlier report\r\n");

    auto dialog = makeDialog();
    dialog->show();
    dialog->textFormatButton().click();
    dialog->getReportButton().click();
    ASSERT_TRUE(dialog->sharedState().busy);

    // Waits for the first message, then two more ticks, so that a second report of the same
    // failure would be caught.
    ASSERT_TRUE(runEventsUntil([&] { return !messages_.messages.empty(); }, kLongestDownloadMs));
    runTicks(2);
    EXPECT_EQ(textsOf(messages_), std::vector<std::string>{kCommunicationFailedText});
    EXPECT_EQ(dialog->getReportButton().text(), kGetReportText);
    EXPECT_TRUE(dialog->getReportButton().isEnabled());
    EXPECT_FALSE(dialog->sharedState().busy);
    EXPECT_NE(dialog->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(dialog->isPortOpen()) << "left open; the next start reopens it";
    EXPECT_EQ(readFile(path("Varne_Report/Varne_Report.txt")), "an earlier report\r\n");
}

TEST_F(ReportDlgTest, TheButtonFollowsTheTesterBeingPluggedIn) {
    copyShippedConfiguration(); // no port file
    auto dialog = makeDialog();
    dialog->show();
    CSkinButton& button = dialog->getReportButton();
    EXPECT_EQ(button.text(), kConnectTesterText);
    EXPECT_FALSE(button.isEnabled());
    // With no port known at start, the outcome already reads as a failure reported.
    EXPECT_EQ(dialog->sharedState().outcome, DownloadOutcome::FailureReported);

    // The map now names a device that is not present: one tick later the button offers a download,
    // since the map alone decides.
    deviceMap_->port = "/dev/varne-no-such-port";
    runTicks(1);
    EXPECT_EQ(button.text(), kGetReportText);
    EXPECT_TRUE(button.isEnabled());

    // Known but not there: nothing starts, the user is told why.
    button.click();
    EXPECT_EQ(textsOf(messages_), std::vector<std::string>{kTesterNotFoundText});
    EXPECT_FALSE(dialog->sharedState().busy);
    EXPECT_EQ(button.text(), kGetReportText);

    // Unplugged in the map: after one tick the button asks for the tester again.
    deviceMap_->port.reset();
    runTicks(1);
    EXPECT_EQ(button.text(), kConnectTesterText);
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(ReportDlgTest, LooksAsItsTemplateSays) {
    copyShippedConfiguration();
    auto dialog = makeDialog();
    // Building the dialog, even unshown, produces no message with the shipped configuration.
    EXPECT_TRUE(messages_.messages.empty()) << testing::PrintToString(textsOf(messages_));
    EXPECT_TRUE(dialog->wordFormatButton().isChecked());
    EXPECT_FALSE(dialog->textFormatButton().isChecked());
    EXPECT_EQ(dialog->textFormatButton().text(), "Txt  format report");
    EXPECT_TRUE(dialog->titleLabel().text().startsWith("Varne "));
    // Only the prefix and the version suffix are fixed; the middle of the title is left free.
    EXPECT_TRUE(dialog->titleLabel().text().endsWith(" V3.12"));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));

    // Sized and shaped by the skin.
    EXPECT_EQ(dialog->size(), QSize(400, 400));
    ASSERT_TRUE(dialog->shape().has_value());
    EXPECT_EQ(dialog->mask(), *dialog->shape());
    // The top-left corner lies outside the shape and the centre inside it.
    EXPECT_FALSE(dialog->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog->mask().contains(QPoint(200, 200)));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));

    // A 119 x 28 unit button is 238 x 52 pixels, and the longest caption fits its face.
    CSkinButton& button = dialog->getReportButton();
    EXPECT_EQ(button.geometry(), QRect(86, 180, 238, 52));
    // The face is the button's width less one edge on each side: 238 - 2 * kEdge.
    const int face = button.width() - 2 * CSkinButton::kEdge;
    EXPECT_LE(QFontMetrics(button.font()).horizontalAdvance(kConnectTesterText), face);
    // The title must fit its label as well.
    EXPECT_LE(
        QFontMetrics(dialog->titleLabel().font()).horizontalAdvance(dialog->titleLabel().text()),
        dialog->titleLabel().width());
}

// Closes the About box once it is up, noting what it showed.
struct AboutBoxSeen {
    QString caption;
    QStringList labels;
};

// Polls every 50 ms, rescheduling itself, until a CAboutDlg is the active modal widget: the box
// runs its own modal loop, so the caller cannot act until it closes. `seen` must outlive the
// polling.
void closeAboutBoxWhenShown(AboutBoxSeen& seen) {
    QTimer::singleShot(50, [&seen] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (about == nullptr) {
            closeAboutBoxWhenShown(seen);
            return;
        }
        seen.caption = about->windowTitle();
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                seen.labels << label->text();
            }
        }
        // accept() ends the modal loop, so the trigger() or OnSysCommand that opened the box
        // returns.
        about->accept();
    });
}

TEST_F(ReportDlgTest, TheWindowMenuOpensTheAboutBox) {
    copyShippedConfiguration();
    auto dialog = makeDialog();
    dialog->show();
    const auto menu = dialog->makeWindowMenu();
    ASSERT_EQ(menu->actions().size(), 2) << "About..., then the records window";
    QAction* about = menu->actions().front();
    EXPECT_EQ(about->text(), "?? Lumenta(&A)...");

    AboutBoxSeen seen;
    closeAboutBoxWhenShown(seen);
    // Blocks in the About box's modal loop until the timer above closes it, so `seen` is filled
    // when the check runs.
    about->trigger();
    EXPECT_EQ(seen.caption, "About...");
    EXPECT_EQ(seen.labels, (QStringList{"Varne Series Relay Tester Report", "V3.12"}));

    // Command ids are compared without their low four bits; others do nothing.
    AboutBoxSeen again;
    closeAboutBoxWhenShown(again);
    // 0x1F with its low four bits cleared is 0x10, the same as the command that opens About; 0x20
    // stays 0x20 and opens nothing.
    dialog->OnSysCommand(0x1F);
    EXPECT_EQ(again.caption, "About...");
    dialog->OnSysCommand(0x20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ReportDlgTest, TheWindowMenuOpensTheRecordsWindowOnTheDialogsLibrary) {
    copyShippedConfiguration();
    auto dialog = makeDialog();
    const auto menu = dialog->makeWindowMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* records = menu->actions().back();
    EXPECT_EQ(records->text(), "Records...");

    // A stand-in for the program on the PATH, that writes down how it was started.
    const QString bin = path("bin");
    QDir().mkpath(bin);
    // The script writes its arguments one per line to a temporary file and then renames it, so
    // "started" never appears half written.
    writeFile(bin + "/varne-records",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/started.part\" && "
              "mv \"$(dirname \"$0\")/started.part\" \"$(dirname \"$0\")/started\"\n");
    QFile::setPermissions(bin + "/varne-records",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH is saved and the script's directory put first; it is restored once the wait is over.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ":" + path);
    // With VARNE_LIBRARY unset, the argument the script must receive is the library under the
    // working directory's Varne_Report.
    qunsetenv("VARNE_LIBRARY");
    records->trigger();
    // The program is started without waiting for it, so the test polls for up to 100 × 50 ms = 5
    // s.
    for (int i = 0; i < 100 && !QFile::exists(bin + "/started"); ++i) {
        QThread::msleep(50);
    }
    qputenv("PATH", path);
    // this->path is needed because the local QByteArray named path hides the fixture's method.
    EXPECT_EQ(readFile(bin + "/started"),
              "--library\n" + QDir(this->path("Varne_Report")).filePath("records.sqlite").toUtf8() +
                  "\n");
    EXPECT_TRUE(messages_.messages.empty()) << testing::PrintToString(textsOf(messages_));

    // Nowhere to be found: told.
    qputenv("PATH", "/nonexistent");
    // Returns false when the program cannot be started, and tells the user through the sink.
    EXPECT_FALSE(dialog->OpenRecordsWindow());
    qputenv("PATH", path);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].text,
              "The records window (varne-records) could not be started.");
}

TEST_F(ReportDlgTest, EnterAndEscapeEndTheDialog) {
    copyShippedConfiguration();
    writePortFile("/dev/varne-no-such-port");
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted},
                 {Qt::Key_Enter, QDialog::Accepted},
                 {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& c : cases) {
        auto dialog = makeDialog();
        // -1 is no result that QDialog sets, so a stale value cannot pass the check.
        dialog->setResult(-1);
        dialog->show();
        // Sent to the focused "Get Report" button: it is no default button and starts nothing.
        dialog->getReportButton().setFocus();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&dialog->getReportButton(), &press);
        // Return and Enter accept and Escape rejects; each case hides the dialog and starts no
        // download.
        EXPECT_EQ(dialog->result(), c.result) << c.key;
        EXPECT_FALSE(dialog->isVisible()) << c.key;
        EXPECT_FALSE(dialog->sharedState().busy) << c.key;
    }
    EXPECT_TRUE(messages_.messages.empty()) << testing::PrintToString(textsOf(messages_));
}

TEST_F(ReportDlgTest, DraggingTheBackgroundMovesTheWindow) {
    copyShippedConfiguration();
    auto dialog = makeDialog();
    dialog->move(100, 50);
    dialog->show();
    ASSERT_TRUE(runEventsUntil([&] { return dialog->isVisible(); }, 2000));
    const QPoint start = dialog->pos();

    // From a point of the background (on the title), 40 right and 25 down.
    const QPointF local(200, 60);
    const auto send = [&](QEvent::Type type, QPointF offset, Qt::MouseButtons buttons) {
        // The global point is always start plus local plus offset, so the window is expected to
        // move by the global delta from press to release: (40, 25).
        const QPointF global = QPointF(start) + local + offset;
        QMouseEvent event(type, local + offset, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &event);
    };
    send(QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton);
    send(QEvent::MouseMove, {20, 10}, Qt::LeftButton);
    send(QEvent::MouseMove, {40, 25}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {40, 25}, Qt::NoButton);
    EXPECT_EQ(dialog->pos(), start + QPoint(40, 25));

    // Once released, moving the mouse leaves the window where it is.
    send(QEvent::MouseMove, {80, 80}, Qt::NoButton);
    EXPECT_EQ(dialog->pos(), start + QPoint(40, 25));
}

} // namespace
} // namespace varne
