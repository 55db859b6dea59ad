#pragma once

#include "export/DriftSeries.h"
#include "library/LibraryLocation.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace varne::records {

// Reads the drift series of an asset and the assets below it on a thread of its own, over a
// library connection of its own (a connection belongs to the thread that opened it). Only the
// latest load counts: one asked for while another reads waits for it, and what a superseded
// load read is dropped. One read at a time, so that clicking through the tree never piles up
// reads of large subtrees.
class DriftLoader : public QObject {
    Q_OBJECT
public:
    explicit DriftLoader(QObject* parent = nullptr);
    // Waits for a read under way; nothing of it is told.
    ~DriftLoader() override;

    // Reads the series of `asset` (a path of levels) in the library at `location`; loaded() or
    // failed() follow on this object's thread unless another load or drop() comes first.
    void load(const library::LibraryLocation& location, const QString& asset);
    // Forgets every load asked for: none of them is told.
    void drop();
    // Whether the latest load asked for is still to be told.
    bool loading() const { return awaited_.has_value(); }

signals:
    void loaded(const QString& asset, const std::vector<DriftSeries>& series);
    void failed(const QString& asset, const QString& reason);

private:
    struct Request {
        std::uint64_t number = 0;
        library::LibraryLocation location;
        QString asset;
    };

    void read(Request request);
    void done(std::uint64_t number, const QString& asset, std::vector<DriftSeries> series,
              std::optional<QString> error);

    std::uint64_t asked_ = 0;              // the number of the latest load asked for
    std::optional<std::uint64_t> awaited_; // that load, until told or dropped
    std::optional<Request> next_;          // asked for while another reads
    std::thread reader_;
    bool reading_ = false;
};

} // namespace varne::records
