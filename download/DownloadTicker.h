#pragma once

#include "download/TickSchedule.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

namespace varne {

class TesterDownload;

// Drives a TesterDownload from a program's event loop, for a window that must not stop to wait:
// while no download runs, a tick once a second keeps the "Get Report" button in step with the
// tester being plugged in and out, as the dialog's timer does; while one runs, the ticks come by
// the download's own timing (with the fast timing, at once when there is work).
class DownloadTicker : public QObject {
    Q_OBJECT
public:
    explicit DownloadTicker(TesterDownload& download, QObject* parent = nullptr);

    // Starts the idle ticks; the download must have been started.
    void start();
    // "Get Report" pressed: false when the download could not begin (the user has been told).
    bool getReport();
    bool running() const { return schedule_.has_value(); }

signals:
    // After every tick.
    void ticked();
    // A download has ended: its report written, or its failure told.
    void finished();

private:
    void tick();
    void replyArrived();
    void scheduleNext();

    TesterDownload& download_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::optional<TickSchedule> schedule_; // set while a download runs
};

} // namespace varne
