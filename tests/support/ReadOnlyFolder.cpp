/*
 * Runs a program while a folder cannot be written to. The superuser's run is wrapped in `unshare
 * -rm` and a shell that bind-mounts the folder read-only over itself before exec'ing the program.
 * Anyone else's run has the folder's write bits cleared for the run and restored afterwards.
 * unavailableReason probes once whether the mount route works here.
 */
#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace varne::test {

namespace {

// Mounts the folder ($1) read-only over itself, then runs the rest of the arguments.
const QString kMountThenRun =
    QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && "
                   "exec \"$@\"");

bool superuser() {
    // Tests the effective user id, which is what permission checks use.
    return ::geteuid() == 0;
}

} // namespace

QString ReadOnlyFolder::unavailableReason() {
    // Other users take the permission route, which needs no probe.
    if (!superuser()) {
        return {};
    }
    // A function-local static, so the probe runs once per process and later calls reuse its
    // answer.
    static const QString reason = [] {
        QTemporaryDir probe;
        // The probe mounts a fresh temporary folder read-only and runs `! touch "$0/x"`, where $0
        // is that folder, so the exit code is 0 only when the write fails. A missing unshare, a
        // refused mount or a write that succeeds all produce the reason text followed by standard
        // error.
        const ProcessResult result = runProgram(
            QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), kMountThenRun,
             QStringLiteral("sh"), probe.path(), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("! touch \"$0/x\" 2>/dev/null"), probe.path()},
            probe.path(), 10000);
        return result.exitCode == 0
                   ? QString()
                   : QStringLiteral("running as the superuser, whom folder permissions do not "
                                    "stop, and no read-only bind mount in a user namespace "
                                    "(unshare -rm) can be made here: ") +
                         QString::fromLocal8Bit(result.err);
    }();
    return reason;
}

ProcessResult ReadOnlyFolder::run(const QString& folder, const QString& program,
                                  const QStringList& arguments, const QString& workingDirectory,
                                  const QProcessEnvironment& environment) {
    if (superuser()) {
        // In the outer shell $1 is `folder`; after `shift`, "$@" starts at `program`, which runs
        // inside the new namespace, so the mount ends when the program does.
        return runProgram(QStringLiteral("unshare"),
                          QStringList{QStringLiteral("-rm"), QStringLiteral("sh"),
                                      QStringLiteral("-c"), kMountThenRun, QStringLiteral("sh"),
                                      folder, program} +
                              arguments,
                          workingDirectory, environment);
    }
    // The old permissions are restored after the run whatever the program's result.
    const QFile::Permissions before = QFile::permissions(folder);
    // Qt keeps the owner and current-user write flags apart, so both are cleared along with those
    // for group and others.
    QFile::setPermissions(folder, before & ~(QFile::WriteOwner | QFile::WriteUser |
                                             QFile::WriteGroup | QFile::WriteOther));
    ProcessResult result = runProgram(program, arguments, workingDirectory, environment);
    QFile::setPermissions(folder, before);
    return result;
}

} // namespace varne::test
