/*
 * Opens a saved document on freedesktop systems: xdg-mime is first asked for the default
 * application of the opener's MIME type, and only then is xdg-open run on the document. A missing
 * tool or no default application gives NoApplication. An xdg-open still running after ten seconds
 * is kept alive in the opener and counted as opened.
 */
#include "report/desktop/XdgDocumentOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <iostream>
#include <utility>

namespace varne {

namespace {

constexpr auto kWordDocumentType = "application/vnd.openxmlformats-officedocument."
                                   "wordprocessingml.document";
constexpr int kQueryTimeoutMs = 5000;
constexpr int kOpenTimeoutMs = 10000;

// xdg-mime prints the default application for the type, or nothing. A missing tool, a run over
// five seconds, a crash or a non-zero exit all count as no application.
bool someApplicationHandles(const std::string& mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        return false;
    }
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QString::fromStdString(mimeType)});
    if (!query.waitForFinished(kQueryTimeoutMs) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0) {
        return false;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

XdgDocumentOpener::XdgDocumentOpener() : mimeType_(kWordDocumentType) {}
XdgDocumentOpener::XdgDocumentOpener(std::string mimeType) : mimeType_(std::move(mimeType)) {}
XdgDocumentOpener::~XdgDocumentOpener() = default;

OpenOutcome XdgDocumentOpener::Open(const std::filesystem::path& document) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty() || !someApplicationHandles(mimeType_)) {
        return OpenOutcome::NoApplication;
    }
    auto process = std::make_unique<QProcess>();
    // The child's error output reaches the program's standard error; its standard output stays
    // with the process and is not read.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(document, ignored);
    process->start(xdgOpen, {QString::fromStdString(absolute.string())});
    if (!process->waitForStarted(kQueryTimeoutMs)) {
        return OpenOutcome::NoApplication;
    }
    // Destroying a running QProcess would kill it, so the process is moved into stillRunning_ and
    // lives as long as the opener.
    if (!process->waitForFinished(kOpenTimeoutMs)) {
        stillRunning_.push_back(std::move(process));
        return OpenOutcome::Opened;
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        std::cerr << "xdg-open " << document.string() << " ended with code " << process->exitCode()
                  << "\n";
        return OpenOutcome::Failed;
    }
    return OpenOutcome::Opened;
}

} // namespace varne
