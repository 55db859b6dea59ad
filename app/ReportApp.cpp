/*
 * Starts the report program: checks the running processes, enters the work directory when one was
 * given, then shows the report dialog until it closes.
 */
#include "app/ReportApp.h"

#include "app/RunningProgramGuard.h"
#include "base/MessageSink.h"
#include "base/WorkDirectory.h"
#include "ui/ReportDlg.h"

namespace varne {

int CReportApp::InitInstance() {
    RunningProgramGuard guard(s_.processes, s_.messages);
    // When the guard's check gives 0 the program ends with 1, and the dialog never opens.
    if (guard.IsOtherTestProgramRunning(true) == 0) {
        return 1;
    }
    // Set only when --workdir was given on the command line.
    if (s_.workDirectory) {
        if (const auto problem = EnterWorkDirectory(*s_.workDirectory, s_.defaultConfigure)) {
            s_.messages.error(*problem);
            return 1;
        }
    }
    CReportDlg dialog(s_.messages);
    dialog.exec();
    return 0;
}

} // namespace varne
