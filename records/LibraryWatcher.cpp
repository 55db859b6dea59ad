#include "records/LibraryWatcher.h"

#include "library/RecordLibrary.h"
#include "library/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace varne::records {

LibraryWatcher::LibraryWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(kCheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LibraryWatcher::check);
}

LibraryWatcher::~LibraryWatcher() {
    stopListening();
}

void LibraryWatcher::stopListening() {
    if (library_ != nullptr && listening_) {
        QSqlDriver* driver = library_->database().driver();
        driver->disconnect(this);
        driver->unsubscribeFromNotification(QLatin1String(library::kDownloadsChannel));
    }
    listening_ = false;
}

void LibraryWatcher::watch(library::RecordLibrary* library) {
    stopListening();
    timer_.stop();
    library_ = library;
    if (library_ == nullptr) {
        return;
    }
    if (library_->location().engine == library::LibraryLocation::Engine::PostgreSQL) {
        QSqlDriver* driver = library_->database().driver();
        listening_ = driver->subscribeToNotification(QLatin1String(library::kDownloadsChannel));
        if (listening_) {
            connect(driver, &QSqlDriver::notification, this, [this](const QString& name) {
                if (name == QLatin1String(library::kDownloadsChannel)) {
                    emit downloadsAdded();
                }
            });
            return;
        }
    }
    latest_ = latestDownload();
    timer_.start();
}

qlonglong LibraryWatcher::latestDownload() const {
    QSqlQuery query(library_->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT MAX(id) FROM downloads")) || !query.next()) {
        return -1;
    }
    return query.value(0).isNull() ? 0 : query.value(0).toLongLong();
}

void LibraryWatcher::check() {
    if (library_ == nullptr) {
        return;
    }
    const qlonglong latest = latestDownload();
    if (latest != latest_) {
        latest_ = latest;
        emit downloadsAdded();
    }
}

} // namespace varne::records
