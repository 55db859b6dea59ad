#include "records/DownloadFromTester.h"

#include "library/RecordLibrary.h"
#include "link/DownloadReplies.h"
#include "records/WindowWording.h"

#include <QIcon>
#include <QKeySequence>
#include <filesystem>

namespace varne::records {

// The UI step's "Get Report" button, as the action and the state line show it.
class DownloadFromTester::Button : public GetReportButton {
public:
    explicit Button(DownloadFromTester& owner) : owner_(owner) {}
    void setText(const std::string& text) override {
        const QString state = QString::fromStdString(text);
        if (state != owner_.state_) {
            owner_.state_ = state;
            emit owner_.stateChanged(state);
        }
    }
    void setEnabled(bool enabled) override { owner_.action_.setEnabled(enabled); }

private:
    DownloadFromTester& owner_;
};

// What the download tells: gathered while it runs, told at once otherwise.
class DownloadFromTester::Messages : public MessageSink {
public:
    explicit Messages(DownloadFromTester& owner) : owner_(owner) {}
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
    DownloadFromTester& owner_;
};

namespace {

class Quiet : public MessageSink {
public:
    void show(const std::string&, const std::string&, MessageKind) override {}
};

} // namespace

// A saved report opened with the desktop's application for its type.
class DownloadFromTester::ByTypeOpener : public DocumentOpener {
public:
    OpenOutcome Open(const std::filesystem::path& document) override {
        return document.extension() == ".pdf" ? pdf_.Open(document) : word_.Open(document);
    }

private:
    SystemDocumentOpener word_;
    SystemDocumentOpener pdf_{"application/pdf"};
};

DownloadFromTester::DownloadFromTester(Setup setup, QObject* parent)
    : QObject(parent),
      action_(QIcon::fromTheme(QStringLiteral("document-save")), tr("&Download from Tester"), this),
      systemDevices_(setup.deviceMap == nullptr ? std::make_unique<SystemSerialDeviceMap>()
                                                : nullptr),
      desktopOpener_(setup.opener == nullptr ? std::make_unique<ByTypeOpener>() : nullptr),
      button_(std::make_unique<Button>(*this)), messages_(std::make_unique<Messages>(*this)),
      download_([&] {
          TesterDownloadOptions options;
          options.timing = setup.timing.value_or(SerialTiming::fast());
          options.paths = setup.paths;
          options.output = setup.output;
          options.opener = setup.opener != nullptr ? setup.opener : desktopOpener_.get();
          options.libraryLocation = setup.library;
          options.libraryAdded = [this](const library::AddResult& added) {
              told_ << tr("Library: %1 tests in this download, %2 new.")
                           .arg(added.tests)
                           .arg(added.newTests);
          };
          options.progress = [this](std::size_t received) {
              emit progress(received, kReportReplyLength);
          };
          SerialDeviceMap& devices =
              setup.deviceMap != nullptr ? *setup.deviceMap : *systemDevices_;
          return std::make_unique<TesterDownload>(std::move(options), devices, *button_,
                                                  *messages_);
      }()),
      ticker_(*download_) {
    action_.setObjectName(QStringLiteral("downloadFromTester"));
    // F5 and Ctrl+R are the window's Reload, as on every desktop.
    action_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    action_.setStatusTip(tr("Download the tester's report memory, write its report and add its "
                            "tests to the library"));
    action_.setToolTip(action_.statusTip());
    action_.setEnabled(false);
    connect(&ticker_, &DownloadTicker::finished, this, &DownloadFromTester::ended);
    // A port file written while the window is open names the tester's port from the next idle
    // tick on (its problems are told when a download starts, not once a second).
    connect(&ticker_, &DownloadTicker::ticked, this, [this] {
        if (!ticker_.running()) {
            Quiet quiet;
            download_->readPortFile(quiet);
        }
    });

    download_->readConfiguration();
    download_->start();
    ticker_.start();
}

DownloadFromTester::~DownloadFromTester() = default;

bool DownloadFromTester::start() {
    if (ticker_.running()) {
        return false;
    }
    told_.clear();
    failure_ = false;
    download_->readPortFile(*messages_);
    reportsBefore_ = download_->outputs().reportCount();
    return ticker_.getReport();
}

void DownloadFromTester::ended() {
    const auto result = download_->outputs().lastResult();
    const bool written = download_->outputs().reportCount() != reportsBefore_ &&
                         result == WriteReportResult::Written;
    emit finished(written, told_, failure_ || !written);
}

} // namespace varne::records
