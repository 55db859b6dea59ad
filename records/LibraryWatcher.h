#pragma once

#include "library/DownloadNotices.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// Tells when another program (the dialog, `varne get` or `varne import`, a colleague on the same
// PostgreSQL library) has added a download: on PostgreSQL by the notification every added
// download sends, on SQLite (or where notifications cannot be had) by looking at the latest
// download every second.
class LibraryWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 1000;

    explicit LibraryWatcher(QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Watches `library` (not owned; null: none) from its state now.
    void watch(library::RecordLibrary* library);
    // True while notifications are listened to rather than the latest download checked.
    bool listening() const { return notices_ && notices_->listening(); }

signals:
    void downloadsAdded();

private:
    void check();
    qlonglong latestDownload() const;

    library::RecordLibrary* library_ = nullptr;
    QTimer timer_;
    std::unique_ptr<library::DownloadNotices> notices_;
    qlonglong latest_ = -1;
};

} // namespace varne::records
