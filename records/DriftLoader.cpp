/*
 * Runs drift reads one at a time on a std::thread, numbering each load so that only the latest is
 * told. load records its number as awaited and either starts a read or parks the request in next_.
 * done, back on the object's thread, joins the finished thread and starts any parked request. It
 * then emits only if the number still matches awaited_.
 */
#include "records/DriftLoader.h"

#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"

#include <exception>
#include <utility>

namespace varne::records {

DriftLoader::DriftLoader(QObject* parent) : QObject(parent) {}

DriftLoader::~DriftLoader() {
    if (reader_.joinable()) {
        reader_.join();
    }
}

void DriftLoader::load(const library::LibraryLocation& location, const QString& asset) {
    Request request{++asked_, location, asset};
    awaited_ = request.number;
    // A parked request is overwritten by a newer one, so at most one waits: loads 3 and 4 asked
    // during read 2 leave only 4 to run.
    if (reading_) {
        next_ = std::move(request);
        return;
    }
    read(std::move(request));
}

void DriftLoader::drop() {
    awaited_.reset();
    next_.reset();
}

void DriftLoader::read(Request request) {
    // A std::thread must be joined before it is assigned again; done() has already joined a
    // finished one, so this finds nothing to wait for on that path.
    if (reader_.joinable()) {
        reader_.join();
    }
    reading_ = true;
    reader_ = std::thread([this, request = std::move(request)] {
        std::vector<DriftSeries> series;
        std::optional<QString> error;
        try {
            library::RecordLibrary reader(request.location, library::RecordLibrary::Access::Read);
            library::RecordFilter filter;
            filter.asset = request.asset.toStdString();
            series =
                DriftSeriesOf(library::SelectRecords(reader, filter, library::RecordDetail::Full));
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        } catch (...) {
            error = QStringLiteral("an unknown failure");
        }
        // Told on this object's thread; the destructor waits for this thread first, so the
        // object is there to take it.
        QMetaObject::invokeMethod(
            this,
            [this, number = request.number, asset = request.asset, series = std::move(series),
             error = std::move(error)]() mutable {
                done(number, asset, std::move(series), std::move(error));
            },
            Qt::QueuedConnection);
    });
}

void DriftLoader::done(std::uint64_t number, const QString& asset, std::vector<DriftSeries> series,
                       std::optional<QString> error) {
    reading_ = false;
    if (reader_.joinable()) {
        reader_.join();
    }
    // The parked read starts before this result is judged, so even a superseded result hands the
    // thread on to the newest load.
    if (next_) {
        read(*std::exchange(next_, std::nullopt));
    }
    if (awaited_ != number) {
        return; // superseded or dropped
    }
    awaited_.reset();
    if (error) {
        emit failed(asset, *error);
    } else {
        emit loaded(asset, series);
    }
}

} // namespace varne::records
