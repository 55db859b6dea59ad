#pragma once

class QStatusBar;

namespace varne::records {

// While it lives, a change that waits for another program's change to the library says so on
// the status bar ("Waiting for another program's change to the library…"), painted at once.
class ChangeWaitNotice {
public:
    explicit ChangeWaitNotice(QStatusBar& bar);
    ~ChangeWaitNotice();
    ChangeWaitNotice(const ChangeWaitNotice&) = delete;
    ChangeWaitNotice& operator=(const ChangeWaitNotice&) = delete;
};

} // namespace varne::records
