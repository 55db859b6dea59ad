#pragma once

#include "base/ConfigFiles.h"
#include "download/DownloadOutputs.h"
#include "link/ConfiguredTesterFinder.h"
#include "link/DownloadSession.h"
#include "link/LinkLayer.h"
#include "link/PortDiscovery.h"
#include "link/SerialPortDriver.h"
#include "link/SerialTiming.h"
#include "link/SharedState.h"
#include "link/UiStepController.h"
#include "pdf/PdfReportFile.h"
#include "report/word/WordReport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varne {

class DocumentOpener;
class DownloadObserver;
class GetReportButton;
class MessageSink;
class SerialDeviceMap;

// What a program that downloads chooses; everything else about a download is the same for all.
struct TesterDownloadOptions {
    SerialTiming timing = SerialTiming::fast();
    // Configure/ and Varne_Report/ of the working directory.
    ConfigPaths paths;
    // The report to write, asked at each download (the dialog's radio buttons); empty: text.
    std::function<ReportOutput()> output;
    // A port named by hand (the command line's --port) in the place of discovery.
    std::string explicitPort;
    // Puts saved Word and PDF reports in front of the user; none: they are only saved.
    DocumentOpener* opener = nullptr;
    // The library given by hand (--library); none: VARNE_LIBRARY, else records.sqlite beside the
    // text report.
    std::optional<std::string> library;
    // The library as a location already read, asked at each download (the records window's
    // open library); when set, it takes the place of `library`.
    std::function<library::LibraryLocation()> libraryLocation;
    std::function<void(const library::AddResult&)> libraryAdded; // may be empty
    // The asset the download's tests of no asset yet go to (varne get --asset); none: they stay
    // as they are.
    std::optional<std::string> asset;
    std::function<void(const library::AssignmentOutcome&)> assetAssigned; // may be empty
    // Bytes received so far of the block being read; may be empty.
    std::function<void(std::size_t)> progress;
    DownloadObserver* observer = nullptr; // may be null
};

// One complete download of the tester's report memory, built from its options and owned as a
// whole: the shared state, the link layer, the download session, the serial driver, port
// discovery, the Word and PDF writers, what the finished download becomes (raw archive, report,
// library) and the UI step that joins them to the program's "Get Report" button. The dialog,
// varne get and the records window each own one; they differ only in their options, their button
// and who calls tick().
class TesterDownload {
public:
    TesterDownload(TesterDownloadOptions options, SerialDeviceMap& deviceMap,
                   GetReportButton& button, MessageSink& messages);
    ~TesterDownload();
    TesterDownload(const TesterDownload&) = delete;
    TesterDownload& operator=(const TesterDownload&) = delete;

    // Reads the port file and the label file below the options' paths; once, before start().
    void readConfiguration();
    // Reads the port file again (a program that stays open: before each download, and while it
    // waits for a tester), telling `messages` of a file that cannot be used.
    void readPortFile(MessageSink& messages);
    // Makes the download ready: the link layer configured for the session, the port's receive
    // event connected, a first port discovery shown on the button, the session idle.
    void start();

    // "Get Report" pressed: false (after telling the user) when the tester cannot be found or
    // its port not opened; otherwise the download has begun.
    bool OnGetReport();
    // One turn of the main loop, counting `elapsedMs` down the reply timers.
    void tick(std::int32_t elapsedMs);
    // Runs a begun download to its end on this thread with the options' timing: ticking when
    // due, reading the reply as it comes. False when it had not ended after `longestMs`.
    bool runToEnd(std::int64_t longestMs);

    bool busy() const { return shared_.busy; }
    // Whether reply bytes have reached the link layer that the next tick has yet to take: the
    // eager timing ticks at once then.
    bool replyWaiting() const { return link_.receiveQueueCount() != 0; }
    const SharedState& shared() const { return shared_; }
    SerialPortDriver& driver() { return driver_; }
    const SerialPortDriver& driver() const { return driver_; }
    const DownloadOutputs& outputs() const { return outputs_; }
    const ConfigPaths& paths() const { return options_.paths; }
    const SerialTiming& timing() const { return options_.timing; }
    const Configuration& configuration() const { return config_; }
    std::string portName() const { return finder_.portName(); }
    // The library the download is added to; nothing, with the reason, when the location given
    // is malformed.
    std::optional<library::LibraryLocation> libraryLocation(std::string& error) const;

private:
    class ObservedPort;
    class ObservedReport;

    TesterDownloadOptions options_;
    MessageSink& messages_;
    Configuration config_;
    PortDiscovery discovery_;
    ConfiguredTesterFinder finder_;

    SharedState shared_;
    LinkLayer link_;
    DownloadSession session_;
    SerialPortDriver driver_;

    CWordReport word_;
    PdfReportFile pdf_;
    DownloadOutputs outputs_;

    std::unique_ptr<ObservedPort> port_;
    std::unique_ptr<ObservedReport> report_;
    UiStepController ui_;
};

} // namespace varne
