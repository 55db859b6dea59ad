#pragma once

#include "base/ConfigFiles.h"
#include "download/DownloadOutputs.h"
#include "library/LibraryLocation.h"
#include "link/SerialTiming.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace varne::records {

class TesterDownloadWorker;

// The records window's download from the tester: the same download as `varne get` (the fast
// timing, the one assembly of a download), started by an action that is enabled while a tester
// is found. Its report goes below the working directory in the format asked for at each
// download; the download is added to the library the window has open. What the download tells
// the user (the dialog's texts) is gathered and handed over when it ends.
//
// The download runs on a thread of its own, with its own event loop, so that reading the
// tester's reply, writing the report and adding to the library never hold up the window; this
// object lives on the window's thread and hears of the download only by queued signals.
class DownloadFromTester : public QObject {
    Q_OBJECT
public:
    struct Setup {
        ConfigPaths paths;
        // Both asked on the window's thread each time a download is asked for.
        std::function<ReportOutput()> output;
        std::function<library::LibraryLocation()> library;
        std::optional<SerialTiming> timing; // none: the fast timing
    };

    DownloadFromTester(Setup setup, QObject* parent = nullptr);
    // Stops the download's thread; a download under way is abandoned and its port closed.
    ~DownloadFromTester() override;

    // "Download from Tester" (Ctrl+D): enabled while a tester is found and no download runs; its
    // owner connects it to start().
    QAction& action() { return action_; }
    // What the UI step shows on the dialog's button: "Get Report(&G)", "Getting Report...",
    // "Please connect to the tester!".
    const QString& state() const { return state_; }
    // From start() until the download has ended (or could not begin).
    bool running() const { return running_; }
    // The port of the tester last found.
    const QString& portName() const { return port_; }

    // Asks for a download; false when none can begin now (no tester found, one running), with
    // the reason told. A download that then cannot open the tester's port tells why and ends
    // without finished().
    bool start();

signals:
    void stateChanged(const QString& state);
    void runningChanged(bool running);
    // Bytes received of the report reply, of `total`.
    void progress(qulonglong received, qulonglong total);
    // A message of the download that came outside a running one (at start, or a failed start).
    void told(const QString& text, bool error);
    // The download has ended; `written` when its report (or its library entry) was made, with
    // everything it told, in order, and whether any of it was an error or warning.
    void finished(bool written, const QStringList& messages, bool failure);

private:
    class Thread;

    void showState(const QString& state);
    void testerEnabled(bool enabled);
    void began(bool begun);
    void ended(bool written, const QStringList& messages, bool failure);
    void setRunning(bool running);

    Setup setup_;
    QAction action_;
    QString state_;
    QString port_;
    bool testerEnabled_ = false;
    bool running_ = false;
    // Lives on the download's thread; only handed queued calls from here.
    TesterDownloadWorker* worker_ = nullptr;
    std::unique_ptr<Thread> thread_;
};

} // namespace varne::records
