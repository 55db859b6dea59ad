#pragma once

#include "library/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <chrono>
#include <functional>
#include <optional>

namespace varne::library {

// How long a change waits for another program's change before its user is told.
inline constexpr std::chrono::milliseconds kChangeWaitNoticeAfter{2000};

// Told once in each wait that has lasted kChangeWaitNoticeAfter: the command line and the
// window set it to tell their user. It may be called on any thread that uses the library.
void SetChangeWaitNotice(std::function<void()> notice);

// One wait for another program's change to the library, as long as that change takes: each
// pause() sleeps a moment; the first pause after kChangeWaitNoticeAfter tells the notice.
class ChangeWait {
public:
    ChangeWait();
    void pause();

private:
    std::chrono::steady_clock::time_point start_;
    bool told_ = false;
};

// Makes an open SQLite connection wait as ChangeWait does whenever another program holds the
// lock it needs (its busy handler), instead of giving up. False when the driver gives no
// SQLite handle.
bool WaitWhileBusy(QSqlDatabase& db);

// Begins a transaction that one program at a time runs (SqlDialect::SerialBegin), waiting as
// ChangeWait does while another program runs one. The engine's error when it cannot begin;
// nothing is left begun then.
std::optional<QSqlError> BeginSerial(QSqlDatabase& db, const SerialBegin& begin);

} // namespace varne::library
