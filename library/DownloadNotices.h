#pragma once

#include <QMetaObject>
#include <functional>

namespace varne::library {

class RecordLibrary;

// Listens on a library's own connection for the notice that every download added to a
// PostgreSQL library sends (by any program), and calls `added` for each. listening() is false
// where no notices can be had (SQLite; a driver that refuses): LatestDownloadId then tells a
// new download when looked at again. The library outlives this.
class DownloadNotices {
public:
    DownloadNotices(RecordLibrary& library, std::function<void()> added);
    ~DownloadNotices();
    DownloadNotices(const DownloadNotices&) = delete;
    DownloadNotices& operator=(const DownloadNotices&) = delete;

    bool listening() const { return listening_; }

private:
    RecordLibrary& library_;
    bool listening_ = false;
    QMetaObject::Connection connection_;
};

} // namespace varne::library
