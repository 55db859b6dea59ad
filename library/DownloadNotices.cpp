/*
 * Subscribes the library's own driver to the downloads channel, on PostgreSQL only, and forwards
 * each notification on that channel to `added`. The destructor disconnects and unsubscribes only
 * when the subscription succeeded.
 */
#include "library/DownloadNotices.h"

#include "library/RecordLibrary.h"
#include "library/SqlDialect.h"

#include <QSqlDriver>

namespace varne::library {

DownloadNotices::DownloadNotices(RecordLibrary& library, std::function<void()> added)
    : library_(library) {
    // Other engines leave listening_ false, so the destructor does nothing.
    if (library_.location().engine != LibraryLocation::Engine::PostgreSQL) {
        return;
    }
    QSqlDriver* driver = library_.database().driver();
    listening_ = driver->subscribeToNotification(QLatin1String(kDownloadsChannel));
    if (listening_) {
        connection_ = QObject::connect(driver, &QSqlDriver::notification,
                                       [added = std::move(added)](const QString& name) {
                                           // The driver's signal carries every channel it is
                                           // subscribed to, so other names are ignored.
                                           if (name == QLatin1String(kDownloadsChannel)) {
                                               added();
                                           }
                                       });
    }
}

DownloadNotices::~DownloadNotices() {
    if (!listening_) {
        return;
    }
    QObject::disconnect(connection_);
    library_.database().driver()->unsubscribeFromNotification(QLatin1String(kDownloadsChannel));
}

} // namespace varne::library
