#include "records/TesterDownloadWorker.h"

#include "base/MessageSink.h"
#include "library/RecordLibrary.h"
#include "link/DownloadReplies.h"
#include "link/GetReportButton.h"
#include "records/WindowWording.h"
#include "report/desktop/SystemDocumentOpener.h"

#include <filesystem>

namespace varne::records {

// The UI step's "Get Report" button, as the window's action and state line are told of it.
class TesterDownloadWorker::Button : public GetReportButton {
public:
    explicit Button(TesterDownloadWorker& owner) : owner_(owner) {}
    void setText(const std::string& text) override {
        const QString state = QString::fromStdString(text);
        if (state != owner_.state_) {
            owner_.state_ = state;
            emit owner_.stateChanged(state);
        }
    }
    void setEnabled(bool enabled) override {
        if (enabled != owner_.enabled_) {
            owner_.enabled_ = enabled;
            emit owner_.enabledChanged(enabled);
        }
    }

private:
    TesterDownloadWorker& owner_;
};

// What the download tells: gathered while it runs, told at once otherwise.
class TesterDownloadWorker::Messages : public MessageSink {
public:
    explicit Messages(TesterDownloadWorker& owner) : owner_(owner) {}
    void show(const std::string& caption, const std::string& text, MessageKind kind) override {
        const QString line = DownloadMessageInWindowWords(caption, text);
        const bool bad = kind != MessageKind::Information;
        if (owner_.running()) {
            owner_.told_ << line;
            owner_.failure_ = owner_.failure_ || bad;
        } else {
            emit owner_.told(line, bad);
        }
    }

private:
    TesterDownloadWorker& owner_;
};

namespace {

class Quiet : public MessageSink {
public:
    void show(const std::string&, const std::string&, MessageKind) override {}
};

} // namespace

// A saved report opened with the desktop's application for its type.
class TesterDownloadWorker::ByTypeOpener : public DocumentOpener {
public:
    OpenOutcome Open(const std::filesystem::path& document) override {
        return document.extension() == ".pdf" ? pdf_.Open(document) : word_.Open(document);
    }

private:
    SystemDocumentOpener word_;
    SystemDocumentOpener pdf_{"application/pdf"};
};

TesterDownloadWorker::TesterDownloadWorker(const ConfigPaths& paths, const SerialTiming& timing)
    : devices_(std::make_unique<SystemSerialDeviceMap>()),
      opener_(std::make_unique<ByTypeOpener>()), button_(std::make_unique<Button>(*this)),
      messages_(std::make_unique<Messages>(*this)) {
    TesterDownloadOptions options;
    options.timing = timing;
    options.paths = paths;
    // Both chosen on the window's thread when the download was asked for.
    options.output = [this] { return output_; };
    options.libraryLocation = [this] { return library_; };
    options.opener = opener_.get();
    options.libraryAdded = [this](const library::AddResult& added) {
        told_ << tr("Library: %1 tests in this download, %2 new.")
                     .arg(added.tests)
                     .arg(added.newTests);
    };
    options.progress = [this](std::size_t received) {
        // The reply is read a few bytes at a time: the window hears of each new count once.
        if (received != lastProgress_) {
            lastProgress_ = received;
            emit progress(received, kReportReplyLength);
        }
    };
    download_ =
        std::make_unique<TesterDownload>(std::move(options), *devices_, *button_, *messages_);
    ticker_ = std::make_unique<DownloadTicker>(*download_);
    connect(ticker_.get(), &DownloadTicker::finished, this, &TesterDownloadWorker::ended);
    // A port file written while the window is open names the tester's port from the next idle
    // tick on (its problems are told when a download starts, not once a second).
    connect(ticker_.get(), &DownloadTicker::ticked, this, [this] {
        if (!ticker_->running()) {
            Quiet quiet;
            download_->readPortFile(quiet);
        }
        tellPort();
    });

    download_->readConfiguration();
    download_->start();
    ticker_->start();
    port_ = QString::fromStdString(download_->portName());
}

TesterDownloadWorker::~TesterDownloadWorker() {
    // The ticker goes before the download it drives; a download under way is abandoned and its
    // port closed with its driver.
    ticker_.reset();
    download_.reset();
}

void TesterDownloadWorker::begin(ReportOutput output, const library::LibraryLocation& library) {
    if (running()) {
        emit began(false);
        return;
    }
    output_ = output;
    library_ = library;
    told_.clear();
    failure_ = false;
    lastProgress_ = 0;
    download_->readPortFile(*messages_);
    reportsBefore_ = download_->outputs().reportCount();
    const bool begun = ticker_->getReport();
    tellPort();
    emit began(begun);
}

void TesterDownloadWorker::abandon() {
    download_->driver().abandon();
}

void TesterDownloadWorker::tellPort() {
    const QString port = QString::fromStdString(download_->portName());
    if (port != port_) {
        port_ = port;
        emit portFound(port);
    }
}

void TesterDownloadWorker::ended() {
    const auto result = download_->outputs().lastResult();
    const bool written = download_->outputs().reportCount() != reportsBefore_ &&
                         result == WriteReportResult::Written;
    emit finished(written, told_, failure_ || !written);
}

} // namespace varne::records
