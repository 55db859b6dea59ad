#pragma once

#include "base/MessageSink.h"
#include "download/DownloadTicker.h"
#include "download/TesterDownload.h"
#include "link/GetReportButton.h"
#include "link/SystemSerialDeviceMap.h"
#include "report/desktop/SystemDocumentOpener.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace varne::records {

// The records window's download from the tester: the same download as `varne get` (the fast
// timing, the one assembly of a download), started by an action that is enabled while a tester
// is found. Its report goes below the working directory in the format asked for at each
// download; the download is added to the library the window has open. What the download tells
// the user (the dialog's texts) is gathered and handed over when it ends.
class DownloadFromTester : public QObject {
    Q_OBJECT
public:
    struct Setup {
        ConfigPaths paths;
        std::function<ReportOutput()> output;
        std::function<library::LibraryLocation()> library;
        SerialDeviceMap* deviceMap = nullptr; // none: the system's serial devices
        DocumentOpener* opener = nullptr;     // none: the desktop's applications
        std::optional<SerialTiming> timing;   // none: the fast timing
    };

    DownloadFromTester(Setup setup, QObject* parent = nullptr);
    ~DownloadFromTester() override;

    // "Download from Tester" (Ctrl+D): enabled while a tester is found and no download runs; its
    // owner connects it to start().
    QAction& action() { return action_; }
    // What the UI step shows on the dialog's button: "Get Report(&G)", "Getting Report...",
    // "Please connect to the tester!".
    const QString& state() const { return state_; }
    bool running() const { return ticker_.running(); }
    const TesterDownload& download() const { return *download_; }

    // Starts a download; false when it could not begin (messageLines() says why).
    bool start();

signals:
    void stateChanged(const QString& state);
    // Bytes received of the report reply, of `total`.
    void progress(qulonglong received, qulonglong total);
    // A message of the download that came outside a running one (at start, or a failed start).
    void told(const QString& text, bool error);
    // The download has ended; `written` when its report (or its library entry) was made, with
    // everything it told, in order, and whether any of it was an error or warning.
    void finished(bool written, const QStringList& messages, bool failure);

private:
    class Button;
    class Messages;
    class ByTypeOpener;

    void ended();

    QAction action_;
    QString state_;
    QStringList told_;
    bool failure_ = false;
    std::size_t reportsBefore_ = 0;
    std::unique_ptr<SystemSerialDeviceMap> systemDevices_;
    std::unique_ptr<ByTypeOpener> desktopOpener_;
    std::unique_ptr<Button> button_;
    std::unique_ptr<Messages> messages_;
    std::unique_ptr<TesterDownload> download_;
    DownloadTicker ticker_;
};

} // namespace varne::records
