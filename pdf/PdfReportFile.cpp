/*
 * Saves the PDF report to a file and then shows it. WritePdfReport builds an OutputWriter that
 * paints the report through WritePdfReportTo onto a DescriptorDevice for the descriptor it is
 * given. save hands that writer to the output-file helpers, either for the file asked for or for a
 * new timestamped name in the report directory. The saved path is kept for the opener and for the
 * success message. A flag set by the progress wrapper tells a stop apart from a failure when the
 * message is chosen.
 */
#include "pdf/PdfReportFile.h"

#include "base/MessageSink.h"
#include "pdf/PdfReportDocument.h"
#include "report/desktop/DocumentOpener.h"
#include "report/files/OutputFile.h"
#include "report/files/ReportFileName.h"

#include <QByteArray>
#include <QIODevice>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace varne {

namespace fs = std::filesystem;

namespace {

constexpr auto kNoViewer = "No PDF viewer was found to open the report.";
constexpr auto kViewerFailed = "The PDF viewer could not open the report.";

// A descriptor as the PDF writer's device: what it is given goes out in large writes, and a
// failed write keeps its errno for the message.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : fd_(fd) {
        // The device buffers by itself, so QIODevice's own buffering is turned off.
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // What is still held goes out here too, but a failure is only kept in failure_, so finish is
    // where the writer can see it.
    ~DescriptorDevice() override { flushBuffer(); }
    DescriptorDevice(const DescriptorDevice&) = delete;
    DescriptorDevice& operator=(const DescriptorDevice&) = delete;

    bool isSequential() const override { return true; }
    // Writes what is held: 0, or the errno of the first failed write.
    int finish() {
        flushBuffer();
        return failure_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // After the first failed write every later write fails, so nothing more is gathered.
        if (failure_ != 0) {
            return -1;
        }
        buffer_.append(data, size);
        // Writes gather until 1 << 20 = 1,048,576 bytes are held, then go out in one flush.
        if (buffer_.size() >= kBufferBytes) {
            flushBuffer();
        }
        // The bytes were appended before the flush, yet a failed flush makes this call report -1.
        return failure_ == 0 ? size : -1;
    }

private:
    static constexpr qsizetype kBufferBytes = 1 << 20;

    void flushBuffer() {
        const char* at = buffer_.constData();
        auto left = static_cast<std::size_t>(buffer_.size());
        // Loops over partial writes and retries those cut short by a signal (EINTR).
        while (failure_ == 0 && left > 0) {
            const ssize_t n = ::write(fd_, at, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // A write of 0 bytes is taken as EIO so the loop cannot spin.
                failure_ = n < 0 ? errno : EIO;
                break;
            }
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        // The buffer is emptied even after a failure; failure_ alone carries it on.
        buffer_.clear();
    }

    int fd_;
    int failure_ = 0;
    QByteArray buffer_;
};

} // namespace

PdfReportFile::PdfReportFile(MessageSink& messages, PdfReportOptions options)
    : messages_(messages), options_(std::move(options)) {}

bool PdfReportFile::save(const OutputWriter& writer, std::string& error) {
    if (!options_.outputFile.empty()) {
        if (!writeOutputFileBy(options_.outputFile, writer, error)) {
            return false;
        }
        savedPath_ = options_.outputFile;
        return true;
    }
    // Errors of current_path and absolute are not checked; what they give on failure is passed on
    // as it is.
    std::error_code ignored;
    const fs::path directory = options_.outputDirectory.empty()
                                   ? fs::current_path(ignored) / "Varne_Report"
                                   : options_.outputDirectory;
    // The clock may have been left empty by a caller; then the system clock is read.
    const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
    auto saved = writeNewReportFileBy(fs::absolute(directory, ignored), now, ".pdf", writer, error);
    if (!saved) {
        return false;
    }
    savedPath_ = std::move(*saved);
    return true;
}

bool PdfReportFile::WritePdfReport(std::span<const TestRecord> records, const ReportFacts& facts) {
    // Each TestRecord becomes an ExportedRecord with only its record set; `tests` must outlive
    // `content`, and it does, because the report is written within this scope.
    std::vector<ExportedRecord> tests(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        tests[i].record = records[i];
    }
    PdfReportContent content;
    content.facts = facts;
    content.tests = TestsInMemory(tests);
    return WritePdfReport(content);
}

bool PdfReportFile::WritePdfReport(const PdfReportContent& content, const PdfProgress& progress) {
    // Cleared first so that a failed save leaves no path behind.
    savedPath_.clear();
    bool stopped = false;
    // With no progress given, the wrapper never stops the report.
    const PdfProgress told = [&](std::size_t done, std::size_t total) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    QString renderError;
    const OutputWriter writer = [&](int fd) {
        // Cleared so that the error shown is only from this call.
        renderError.clear();
        DescriptorDevice device(fd);
        if (!WritePdfReportTo(device, content, renderError, told)) {
            // ECANCELED covers both a failed render and a stop; renderError and `stopped` tell
            // which.
            return ECANCELED;
        }
        // A nonzero errno from the last flush makes save fail.
        return device.finish();
    };
    std::string error;
    if (save(writer, error)) {
        // A report sent to standard output has no file to open.
        if (options_.opener != nullptr && !IsStandardOutputName(savedPath_)) {
            const OpenOutcome outcome = options_.opener->Open(savedPath_);
            if (outcome == OpenOutcome::NoApplication) {
                messages_.error(kNoViewer);
            } else if (outcome == OpenOutcome::Failed) {
                messages_.error(kViewerFailed);
            }
        }
        messages_.information("Save Success!!!",
                              "PDF report saved as " + OutputDisplayName(savedPath_));
        return true;
    }
    // A stop is checked before any error, so the user is not told of a failure they caused.
    if (stopped) {
        messages_.error("The PDF report was stopped: nothing was written.");
        return false;
    }
    // The render's own error is preferred over save's error.
    messages_.error("The PDF report could not be saved: " +
                    (renderError.isEmpty() ? error : renderError.toStdString()));
    return false;
}

} // namespace varne
