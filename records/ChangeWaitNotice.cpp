#include "records/ChangeWaitNotice.h"

#include "library/ChangeWait.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QThread>

namespace varne::records {

ChangeWaitNotice::ChangeWaitNotice(QStatusBar& bar) {
    // A change waits for another program's change on the window's own thread: the notice is
    // painted at once, and goes once the change is made (its time has passed by then).
    library::SetChangeWaitNotice([bar = &bar] {
        const auto tell = [bar] {
            bar->showMessage(
                QCoreApplication::translate("varne::records::RecordsWindow",
                                            "Waiting for another program's change to the library…"),
                static_cast<int>(library::kChangeWaitNoticeAfter.count()));
            bar->repaint();
        };
        QMetaObject::invokeMethod(bar, tell,
                                  QThread::currentThread() == bar->thread() ? Qt::DirectConnection
                                                                            : Qt::QueuedConnection);
    });
}

ChangeWaitNotice::~ChangeWaitNotice() {
    library::SetChangeWaitNotice({});
}

} // namespace varne::records
