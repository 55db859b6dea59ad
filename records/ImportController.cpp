/*
 * Imports saved raw downloads into the session's library over one write connection, collects a
 * message line for each file, and shows all the lines as a single message. Files come from the
 * open dialog or from a drop; isRawDownload decides both whether a drag is taken and which dropped
 * files are kept. After the import, a library not yet open in the window is opened through the
 * open_ callback; an open library is reloaded instead.
 */
#include "records/ImportController.h"

#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/SavedDownload.h"
#include "records/FileDialogs.h"
#include "records/LibrarySession.h"
#include "records/MessageBar.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace varne::records {

namespace {

// Only local files whose name ends in ".bin", in any case, count; remote URLs never do.
bool isRawDownload(const QUrl& url) {
    return url.isLocalFile() &&
           url.toLocalFile().endsWith(QLatin1String(".bin"), Qt::CaseInsensitive);
}

} // namespace

ImportController::ImportController(QWidget& window, LibrarySession& session, MessageBar& messages,
                                   const QAction& importAction,
                                   std::function<bool(const library::LibraryLocation&)> open)
    : QObject(&window), window_(window), session_(session), messages_(messages),
      importAction_(importAction), open_(std::move(open)) {}

QStringList ImportController::importFiles(const QStringList& files) {
    QStringList lines;
    const std::optional<library::LibraryLocation> location = session_.location();
    // With no files or no library location, nothing is shown and nothing is opened or reloaded.
    if (files.isEmpty() || !location) {
        return lines;
    }
    bool failed = false;
    try {
        // One writer serves every file. A LibraryError, whether thrown while opening it or during
        // any file, ends the loop at that point, and the lines gathered so far are shown together
        // with the error.
        library::RecordLibrary writer(*location, library::RecordLibrary::Access::Write);
        for (const QString& file : files) {
            const library::ImportOutcome imported = library::ImportSavedDownload(
                writer, QFile::encodeName(file).toStdString(), std::nullopt);
            const QString name = QFileInfo(file).fileName();
            // A sidecar problem is listed ahead of the file's counts or refusal, but on its own it
            // does not mark the import as failed.
            if (!imported.sidecarProblem.empty()) {
                lines << QString::fromStdString(imported.sidecarProblem);
            }
            if (imported.added) {
                lines << name + QStringLiteral(": ") +
                             QString::fromStdString(library::ImportCountsText(*imported.added));
            } else {
                lines << QString::fromStdString(imported.refusal);
                failed = true;
            }
        }
    } catch (const library::LibraryError& e) {
        lines << QString::fromStdString(e.what());
        failed = true;
    }
    messages_.showMessage(failed ? MessageBar::Kind::Error : MessageBar::Kind::Information,
                          tr("Import:") + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    if (!session_.library()) {
        // Opening the library may replace the message line, so its text is kept and shown again
        // once the open succeeds.
        const QString text = messages_.text();
        if (open_(*location)) {
            messages_.showMessage(failed ? MessageBar::Kind::Error : MessageBar::Kind::Information,
                                  text);
        }
    } else {
        session_.reloadAll();
    }
    return lines;
}

void ImportController::chooseImport() {
    const QStringList files = AskFilesToOpen(&window_, tr("Import Raw Downloads"),
                                             tr("Raw downloads (*.bin);;All files (*)"));
    importFiles(files);
}

bool ImportController::acceptsDrag(const QMimeData& dragged) const {
    const QList<QUrl> urls = dragged.urls();
    return importAction_.isEnabled() && !urls.isEmpty() &&
           std::all_of(urls.begin(), urls.end(), isRawDownload);
}

QStringList ImportController::rawDownloadsIn(const QMimeData& dropped) {
    QStringList files;
    for (const QUrl& url : dropped.urls()) {
        if (isRawDownload(url)) {
            files << url.toLocalFile();
        }
    }
    return files;
}

} // namespace varne::records
