#pragma once

#include <QObject>
#include <QTimer>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// Tells when another program (the dialog, `varne get` or `varne import`, a colleague on the same
// PostgreSQL library) has added a download: on PostgreSQL by the notification every added
// download sends, on SQLite (or where notifications cannot be had) by looking at the latest
// download every two seconds.
class LibraryWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 2000;

    explicit LibraryWatcher(QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Watches `library` (not owned; null: none) from its state now.
    void watch(library::RecordLibrary* library);
    // True while notifications are listened to rather than the latest download checked.
    bool listening() const { return listening_; }

signals:
    void downloadsAdded();

private:
    void check();
    void stopListening();
    qlonglong latestDownload() const;

    library::RecordLibrary* library_ = nullptr;
    QTimer timer_;
    bool listening_ = false;
    qlonglong latest_ = -1;
};

} // namespace varne::records
