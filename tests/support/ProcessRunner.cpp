/*
 * Runs the project's programs from tests. binaryPath finds them in the binary folder, and
 * runProgram runs one to its end and collects its output, standard error and exit code.
 * SimulatorProcess keeps `varne simulate` running in the background for one test: its constructor
 * reads the device path from the first output line and holds that device open, and destruction
 * stops the simulator before releasing the device.
 */
#include "support/ProcessRunner.h"

#include <QProcessEnvironment>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace varne::test {

QString binaryPath(const QString& name) {
    // VARNE_BIN_DIR, when set, takes the place of the build folder fixed at compile time.
    return qEnvironmentVariable("VARNE_BIN_DIR", VARNE_BUILD_BIN_DIR) + "/" + name;
}

ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QString& workingDirectory, int timeoutMs) {
    return runProgram(program, arguments, workingDirectory,
                      QProcessEnvironment::systemEnvironment(), timeoutMs);
}

ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QString& workingDirectory, const QProcessEnvironment& environment,
                         int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    // Standard input is the null device, so a program that reads it sees end of file at once
    // instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ProcessResult result;
    // A program that cannot start returns with exitCode still -1 and empty output.
    if (!process.waitForStarted(10000)) {
        result.err = "could not start " + program.toLocal8Bit();
        return result;
    }
    // On timeout the program is killed and given 5 more seconds to end; "timed out: " then comes
    // before whatever it wrote on standard error.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = "timed out: ";
    }
    result.out = process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    // A crash or the kill after a timeout gives -1, so only a normal exit reports the program's
    // own code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->start(binaryPath("varne"), QStringList{"simulate"} + arguments);
    if (!process_->waitForStarted(10000)) {
        return;
    }
    // Waits in steps of up to 10 seconds until a whole line is ready; it gives up when nothing
    // arrives in 10 seconds or the process ends, leaving devicePath_ empty.
    while (!process_->canReadLine() && process_->waitForReadyRead(10000)) {
    }
    if (process_->canReadLine()) {
        devicePath_ = QString::fromLocal8Bit(process_->readLine()).trimmed();
    }
#ifndef _WIN32
    if (!devicePath_.isEmpty()) {
        // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the device from
        // becoming the test's controlling terminal.
        heldDevice_ = ::open(devicePath_.toLocal8Bit().constData(),
                             O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
#endif
}

SimulatorProcess::~SimulatorProcess() {
    // The simulator is stopped before the held device is closed, so the device stays taken until
    // the simulator has gone.
    stopAndTakeLog();
#ifndef _WIN32
    if (heldDevice_ >= 0) {
        ::close(heldDevice_);
    }
#endif
}

QByteArray SimulatorProcess::stopAndTakeLog() {
    // An already-ended simulator only has its log read. Otherwise terminate asks it to end, and
    // kill follows if it is still running 5 seconds later.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    return process_->readAllStandardError();
}

} // namespace varne::test
