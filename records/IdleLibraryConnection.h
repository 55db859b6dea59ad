#pragma once

#include <QObject>
#include <QTimer>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// Keeps the window's connection to an SQLite library open only while the window reads it: the
// connection is closed as soon as the events at hand have been handled, and opened again by the
// next read. Between reads the window then holds nothing of the file: neither an old snapshot
// that would hide what other programs add, nor locks that a file dialog reading the folder's
// files (and closing them) ends unseen, after which another program may checkpoint or remove the
// write-ahead log under a connection still open on it.
class IdleLibraryConnection : public QObject {
    Q_OBJECT
public:
    explicit IdleLibraryConnection(QObject* parent = nullptr);

    // The library whose connection is closed when idle (not owned; null: none).
    void track(library::RecordLibrary* library);

private:
    library::RecordLibrary* library_ = nullptr;
    QTimer close_;
};

} // namespace varne::records
