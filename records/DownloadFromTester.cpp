#include "records/DownloadFromTester.h"

#include "link/UiStepController.h"
#include "pdf/PdfFonts.h"
#include "records/TesterDownloadWorker.h"
#include "records/WindowWording.h"

#include <QIcon>
#include <QKeySequence>
#include <QThread>
#include <future>
#include <optional>

namespace varne::records {

// The download's thread: the worker is made, runs its event loop and is destroyed here.
class DownloadFromTester::Thread : public QThread {
public:
    // The worker as it was once made: its tester's first state, from the first discovery.
    struct Started {
        TesterDownloadWorker* worker = nullptr; // none: it could not be made
        QString state;
        bool enabled = false;
        QString port;
    };

    Thread(DownloadFromTester& owner, ConfigPaths paths, SerialTiming timing)
        : owner_(owner), paths_(std::move(paths)), timing_(timing) {}
    ~Thread() override {
        quit();
        wait();
    }

    // Waits until the worker has been made (reading the configuration, a first port discovery:
    // what the window did itself before the download had a thread).
    Started waitUntilStarted() { return started_.get_future().get(); }

protected:
    void run() override {
        std::optional<TesterDownloadWorker> worker;
        try {
            worker.emplace(paths_, timing_);
        } catch (...) {
            started_.set_value({});
            return;
        }
        DownloadFromTester* owner = &owner_;
        // Queued: the owner lives on the window's thread.
        connect(&*worker, &TesterDownloadWorker::stateChanged, owner,
                &DownloadFromTester::showState);
        connect(&*worker, &TesterDownloadWorker::enabledChanged, owner,
                &DownloadFromTester::testerEnabled);
        connect(&*worker, &TesterDownloadWorker::portFound, owner,
                [owner](const QString& port) { owner->port_ = port; });
        connect(&*worker, &TesterDownloadWorker::progress, owner, &DownloadFromTester::progress);
        connect(&*worker, &TesterDownloadWorker::told, owner, &DownloadFromTester::told);
        connect(&*worker, &TesterDownloadWorker::began, owner, &DownloadFromTester::began);
        connect(&*worker, &TesterDownloadWorker::finished, owner, &DownloadFromTester::ended);
        started_.set_value({&*worker, worker->state(), worker->enabled(), worker->port()});
        exec();
    }

private:
    DownloadFromTester& owner_;
    const ConfigPaths paths_;
    const SerialTiming timing_;
    std::promise<Started> started_;
};

DownloadFromTester::DownloadFromTester(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)),
      action_(QIcon::fromTheme(QStringLiteral("document-save")), tr("&Download from Tester"),
              this) {
    action_.setObjectName(QStringLiteral("downloadFromTester"));
    // F5 and Ctrl+R are the window's Reload, as on every desktop.
    action_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    action_.setStatusTip(tr("Download the tester's report memory, write its report and add its "
                            "tests to the library"));
    action_.setToolTip(action_.statusTip());
    action_.setEnabled(false);
    thread_ =
        std::make_unique<Thread>(*this, setup_.paths, setup_.timing.value_or(SerialTiming::fast()));
    thread_->setObjectName(QStringLiteral("Download from tester"));
    thread_->start();
    const Thread::Started started = thread_->waitUntilStarted();
    worker_ = started.worker;
    state_ = started.state;
    port_ = started.port;
    testerEnabled(started.enabled);
}

DownloadFromTester::~DownloadFromTester() {
    if (worker_ != nullptr) {
        // Heard by the port's read on the download's thread, which may be in the middle of a
        // reply and not back in its event loop for a second or more.
        worker_->abandon();
    }
    thread_.reset();
}

bool DownloadFromTester::start() {
    if (running_) {
        return false;
    }
    if (worker_ == nullptr || !testerEnabled_) {
        // No tester at the last look (about once a second): the words of a download that finds
        // none.
        emit told(DownloadMessageInWindowWords({}, kTesterNotFoundText), true);
        return false;
    }
    const ReportOutput output = setup_.output ? setup_.output() : ReportOutput::Text;
    if (output == ReportOutput::Pdf) {
        ReportFonts(); // the fonts are added to the application on its own thread
    }
    library::LibraryLocation library;
    if (setup_.library) {
        library = setup_.library();
    }
    setRunning(true);
    QMetaObject::invokeMethod(
        worker_, [w = worker_, output, library] { w->begin(output, library); },
        Qt::QueuedConnection);
    return true;
}

void DownloadFromTester::showState(const QString& state) {
    if (state != state_) {
        state_ = state;
        emit stateChanged(state);
    }
}

void DownloadFromTester::testerEnabled(bool enabled) {
    testerEnabled_ = enabled;
    action_.setEnabled(testerEnabled_ && !running_);
}

void DownloadFromTester::began(bool begun) {
    if (!begun) {
        setRunning(false);
    }
}

void DownloadFromTester::ended(bool written, const QStringList& messages, bool failure) {
    setRunning(false);
    emit finished(written, messages, failure);
}

void DownloadFromTester::setRunning(bool running) {
    running_ = running;
    action_.setEnabled(testerEnabled_ && !running_);
    emit runningChanged(running);
}

} // namespace varne::records
