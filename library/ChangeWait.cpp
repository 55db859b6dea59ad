#include "library/ChangeWait.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace varne::library {

namespace {

// Short enough that a change starts soon after the one before it ends.
constexpr std::chrono::milliseconds kPauseStep{20};

std::mutex noticeMutex;
std::function<void()>& noticeSlot() {
    static std::function<void()> notice;
    return notice;
}

void tellWaiting() {
    std::function<void()> notice;
    {
        const std::lock_guard lock(noticeMutex);
        notice = noticeSlot();
    }
    if (notice) {
        notice();
    }
}

// SQLite's busy handler: `count` is 0 at the start of each wait. One thread waits in one
// statement at a time, so the wait it is in is the thread's own.
int waitWhileBusy(void* /*unused*/, int count) {
    thread_local std::optional<ChangeWait> wait;
    if (count == 0 || !wait) {
        wait.emplace();
    }
    wait->pause();
    return 1; // try again
}

} // namespace

void SetChangeWaitNotice(std::function<void()> notice) {
    const std::lock_guard lock(noticeMutex);
    noticeSlot() = std::move(notice);
}

ChangeWait::ChangeWait() : start_(std::chrono::steady_clock::now()) {}

void ChangeWait::pause() {
    std::this_thread::sleep_for(kPauseStep);
    if (!told_ && std::chrono::steady_clock::now() - start_ >= kChangeWaitNoticeAfter) {
        told_ = true;
        tellWaiting();
    }
}

bool WaitWhileBusy(QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return false;
    }
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    return connection != nullptr &&
           sqlite3_busy_handler(connection, &waitWhileBusy, nullptr) == SQLITE_OK;
}

std::optional<QSqlError> BeginSerial(QSqlDatabase& db, const SerialBegin& begin) {
    QSqlQuery start(db);
    if (!start.exec(begin.begin)) {
        return start.lastError();
    }
    if (begin.tryLock.isEmpty()) {
        return std::nullopt;
    }
    ChangeWait wait;
    for (;;) {
        QSqlQuery lock(db);
        lock.setForwardOnly(true);
        if (!lock.exec(begin.tryLock) || !lock.next()) {
            QSqlError error = lock.lastError();
            lock.finish();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return error;
        }
        if (lock.value(0).toBool()) {
            return std::nullopt;
        }
        wait.pause();
    }
}

} // namespace varne::library
