#pragma once

#include "base/ConfigFiles.h"
#include "download/DownloadOutputs.h"
#include "download/DownloadTicker.h"
#include "download/TesterDownload.h"
#include "library/LibraryLocation.h"
#include "link/SerialTiming.h"
#include "link/SystemSerialDeviceMap.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <string>

namespace varne::records {

// The records window's download from the tester as it runs on a thread of its own: the download
// (its port, its ticker with its timers, its report and library add) is made, used and destroyed
// on that thread, and everything it has to say leaves by signals, queued to the window.
class TesterDownloadWorker : public QObject {
    Q_OBJECT
public:
    TesterDownloadWorker(const ConfigPaths& paths, const SerialTiming& timing);
    ~TesterDownloadWorker() override;

    // The UI step's button as it is now.
    const QString& state() const { return state_; }
    bool enabled() const { return enabled_; }
    // The port of the tester found (empty: none).
    const QString& port() const { return port_; }
    // Starts a download that writes `output` and adds its tests to `library`; began() says
    // whether it could.
    void begin(ReportOutput output, const library::LibraryLocation& library);
    // May be called from any thread, before the worker's thread is stopped: the reply being
    // read ends at once and nothing of it is written.
    void abandon();

signals:
    // The UI step's button text: "Get Report(&G)", "Getting Report...", "Please connect ...".
    void stateChanged(const QString& state);
    // Whether a download could be started now.
    void enabledChanged(bool enabled);
    // The port of the tester found (empty: none).
    void portFound(const QString& port);
    void progress(qulonglong received, qulonglong total);
    // A message that came outside a running download (at its start, or a failed start).
    void told(const QString& text, bool error);
    // Whether the download asked for has begun.
    void began(bool begun);
    // The download has ended; as DownloadFromTester::finished.
    void finished(bool written, const QStringList& messages, bool failure);

private:
    class Button;
    class Messages;
    class ByTypeOpener;

    bool running() const { return ticker_ && ticker_->running(); }
    void tellPort();
    void ended();

    QString state_;
    bool enabled_ = false;
    QString port_;
    QStringList told_;
    bool failure_ = false;
    std::size_t reportsBefore_ = 0;
    std::size_t lastProgress_ = 0;
    ReportOutput output_ = ReportOutput::Text;
    library::LibraryLocation library_;
    std::unique_ptr<SystemSerialDeviceMap> devices_;
    std::unique_ptr<ByTypeOpener> opener_;
    std::unique_ptr<Button> button_;
    std::unique_ptr<Messages> messages_;
    std::unique_ptr<TesterDownload> download_;
    std::unique_ptr<DownloadTicker> ticker_;
};

} // namespace varne::records
