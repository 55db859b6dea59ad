#pragma once

#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

class QWidget;

namespace varne::records {

class MessageBar;

// Thrown on a job's thread when it was asked to stop. Not a std::exception, so that no handler
// of library or system errors takes it for a failure: it unwinds to the job, rolling back any
// edit under way.
struct JobCancelled {};

// What a job's thread tells the window as it goes, and how it learns it is to stop.
class JobProgress {
public:
    // `done` of `total` steps are done; throws JobCancelled when the job is to stop.
    void report(std::size_t done, std::size_t total);
    // Throws JobCancelled when the job is to stop.
    void check() const;
    bool cancelRequested() const { return cancel_.load(); }

private:
    friend class BackgroundJob;
    std::atomic<bool> cancel_{false};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
};

// Long work of the window (assessing many tests, an export) on a thread of its own, one job at a
// time: a bar of its progress and a Cancel button in the status bar and a busy cursor while it
// runs; what it did is applied on the window's thread once it ends. The work opens its own
// library connection (a connection belongs to the thread that opened it) and takes nothing of the
// window but copies.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // Runs on the job's thread; returns what to do on the window's thread when it has ended.
    using Work = std::function<std::function<void()>(JobProgress&)>;
    struct Job {
        QString label;         // on the bar: "Assessing %p%"
        QString cancelledText; // on the message line when cancelled
        Work work;
    };

    BackgroundJob(QWidget& window, MessageBar& messages);
    ~BackgroundJob() override;

    // Starts the job; false when one is running already (the message line says so).
    bool start(Job job);
    bool running() const { return state_ != nullptr; }
    // Asks the job to stop; it ends (and says so) at its next check.
    void cancel();
    // Asks the job to stop and waits for its thread; nothing of it is applied.
    void cancelAndWait();
    // Lets the window's events run until no job is running.
    void waitUntilEnded();

    QProgressBar& progressBar() { return bar_; }
    QPushButton& cancelButton() { return cancelButton_; }

signals:
    void runningChanged(bool running);
    void ended();

private:
    struct State;
    void poll();
    void finish(bool apply);

    MessageBar& messages_;
    QProgressBar bar_;
    QPushButton cancelButton_;
    QTimer poll_{this};
    std::shared_ptr<State> state_;
    std::thread thread_;
    QString cancelledText_;
};

} // namespace varne::records
