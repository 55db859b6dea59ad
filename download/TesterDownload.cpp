/*
 * Assembles one download from its options and runs it. The constructor joins the finder, serial
 * driver, Word and PDF writers and outputs under the UI step controller, with wrappers between the
 * controller and the real port and report that tell the observer what happens. readConfiguration
 * comes before start(), and start() before OnGetReport. After that, either the caller's event loop
 * calls tick(), or runToEnd() drives the ticks and receive waits on this thread until the shared
 * state is no longer busy.
 */
#include "download/TesterDownload.h"

#include "download/DownloadObserver.h"
#include "download/TickSchedule.h"
#include "link/SerialDeviceMap.h"
#include "link/TimerTick.h"

#include <QElapsedTimer>
#include <QThread>

namespace varne {

namespace {

// The Word and PDF writers share the text report's directory and the opener. A null opener is
// passed on as it is.
WordReportOptions wordOptions(const TesterDownloadOptions& options) {
    WordReportOptions word;
    word.outputDirectory = options.paths.textReportPath.parent_path();
    word.opener = options.opener;
    return word;
}

PdfReportOptions pdfOptions(const TesterDownloadOptions& options) {
    PdfReportOptions pdf;
    pdf.outputDirectory = options.paths.textReportPath.parent_path();
    pdf.opener = options.opener;
    return pdf;
}

// Hears nothing; stands in when the program asked for no trace.
DownloadObserver& quiet() {
    // A function-local static built on first use, so each wrapper always holds a reference even
    // when options_.observer is null.
    static DownloadObserver none;
    return none;
}

} // namespace

// The serial port as the UI step sees it, telling the observer of every request written.
class TesterDownload::ObservedPort : public TesterPort {
public:
    ObservedPort(TesterPort& port, DownloadObserver& observer) : port_(port), observer_(observer) {}
    int OpenTesterPort() override { return port_.OpenTesterPort(); }
    // The observer hears of a frame only after the underlying port's SendPayload has returned.
    void SendPayload(std::span<const std::uint8_t> frame) override {
        port_.SendPayload(frame);
        observer_.requestWritten(frame);
    }
    bool IsOpen() const override { return port_.IsOpen(); }
    void Close() override { port_.Close(); }
    void DrainStaleInput() override { port_.DrainStaleInput(); }
    std::string openFailureReason() const override { return port_.openFailureReason(); }

private:
    TesterPort& port_;
    DownloadObserver& observer_;
};

// The report step as the UI step sees it, telling the observer before the report is written.
class TesterDownload::ObservedReport : public ReportGenerator {
public:
    ObservedReport(ReportGenerator& report, DownloadObserver& observer)
        : report_(report), observer_(observer) {}
    void WriteReport() override {
        observer_.reportAccepted();
        report_.WriteReport();
    }

private:
    ReportGenerator& report_;
    DownloadObserver& observer_;
};

// Members are built in declaration order. finder_ needs discovery_ and config_, and ui_ takes
// *port_ and *report_, so it has to come last. The lambdas capture this and ask finder_ at call
// time, so each download uses the port name found then.
TesterDownload::TesterDownload(TesterDownloadOptions options, SerialDeviceMap& deviceMap,
                               GetReportButton& button, MessageSink& messages)
    : options_(std::move(options)), messages_(messages), discovery_(deviceMap),
      finder_(discovery_, config_, options_.explicitPort), session_(link_, shared_),
      driver_(
          shared_, link_, [this] { return finder_.portName(); }, options_.timing),
      word_(messages_, wordOptions(options_)), pdf_(messages_, pdfOptions(options_)),
      outputs_({shared_, options_.paths.textReportPath.parent_path() / "raw",
                options_.paths.textReportPath, options_.paths.templatePath, config_.m_strLabel,
                options_.output, [this] { return finder_.portName(); }, &word_, &pdf_, messages_,
                [this](std::string& error) { return libraryLocation(error); },
                options_.libraryAdded, options_.asset, options_.assetAssigned}),
      port_(std::make_unique<ObservedPort>(
          driver_, options_.observer != nullptr ? *options_.observer : quiet())),
      report_(std::make_unique<ObservedReport>(
          outputs_, options_.observer != nullptr ? *options_.observer : quiet())),
      ui_({shared_, link_, session_, *port_, finder_, *report_, button, messages_}) {
    if (options_.progress) {
        driver_.setProgressCallback(options_.progress);
    }
}

TesterDownload::~TesterDownload() = default;

void TesterDownload::readConfiguration() {
    ReadConfigFiles(options_.paths, config_, messages_);
}

void TesterDownload::readPortFile(MessageSink& messages) {
    ReadPortFile(options_.paths, config_, messages);
}

void TesterDownload::start() {
    shared_.busy = false;
    link_.configure(session_);
    // The receive event: the tester's bytes reach the link layer between ticks.
    QObject::connect(&driver_.comm(), &CMSComm::OnComm, [this] {
        // The queue count is compared before and after reading, so the observer hears only of
        // receive events that queued a reply block.
        const auto before = link_.receiveQueueCount();
        driver_.OnCommEvent();
        if (options_.observer != nullptr && link_.receiveQueueCount() != before) {
            options_.observer->replyBlockReceived();
        }
    });
    ui_.initialDiscovery();
    shared_.uiPhase = UiPhase::Idle;
    shared_.sessionState = SessionState::Idle;
}

bool TesterDownload::OnGetReport() {
    return ui_.OnGetReport();
}

void TesterDownload::tick(std::int32_t elapsedMs) {
    if (options_.observer != nullptr) {
        options_.observer->tickStarted();
    }
    timerTick(link_, session_, elapsedMs, ui_);
}

bool TesterDownload::runToEnd(std::int64_t longestMs) {
    TickSchedule schedule(options_.timing.tickMs, options_.timing.eagerTicks);
    QElapsedTimer clock;
    clock.start();
    // longestMs counts from this call. A download that never clears busy returns false without
    // closing the port.
    while (shared_.busy) {
        const qint64 now = clock.elapsed();
        if (now > longestMs) {
            return false;
        }
        if (schedule.due(now)) {
            const SessionState before = shared_.sessionState;
            // The receive wait is passed as gathering time so that reading a reply is not counted
            // against the reply timers. With eager timing, a last tick at 100, now at 160 and 40
            // spent gathering, the tick counts 20.
            tick(schedule.elapsedAt(now, driver_.takeReceiveWaitMs()));
            // The state is compared before and after the tick, so an eager schedule ticks again at
            // once after a tick that moved the session.
            schedule.ticked(now, shared_.sessionState != before);
            continue;
        }
        // Bytes arriving raise the receive event, which reads the reply block.
        const auto received = link_.receiveQueueCount();
        // Waits for input at most until the next tick is due, and only when the port is open.
        // Input that leaves the queue unchanged just loops again without moving the schedule.
        if (driver_.IsOpen() &&
            driver_.comm().waitForInput(static_cast<int>(schedule.nextTickMs() - now))) {
            if (link_.receiveQueueCount() != received) {
                schedule.replyArrived(clock.elapsed());
            }
            continue;
        }
        // The time left is taken from a fresh clock reading, because the wait above may already
        // have used some of it.
        if (const qint64 left = schedule.nextTickMs() - clock.elapsed(); left > 0) {
            QThread::msleep(static_cast<unsigned long>(left));
        }
    }
    if (driver_.IsOpen()) {
        driver_.Close();
    }
    return true;
}

std::optional<library::LibraryLocation> TesterDownload::libraryLocation(std::string& error) const {
    // A libraryLocation callback takes the place of the option and cannot fail, so error is left
    // untouched.
    if (options_.libraryLocation) {
        return options_.libraryLocation();
    }
    return library::ResolveLibraryLocation(
        options_.library, library::DefaultLibraryFile(options_.paths.textReportPath), error);
}

} // namespace varne
