/*
 * Moves the bytes of a download between the link layer and the tester's serial port.
 * OpenTesterPort asks the name callback afresh on each call and opens or reuses the port.
 * SendPayload writes a frame's payload. OnCommEvent reads one block, sized by the reply the
 * session state awaits, and hands it to the link layer in a single call. The SerialTiming decides
 * whether the port is reopened before each request and whether a block waits a fixed time or ends
 * once complete. inCommEvent_ keeps receive events from reading while a block or a drain already
 * reads, and abandoned_, set from any thread, stops all reading.
 */
#include "link/SerialPortDriver.h"

#include "link/DownloadReplies.h"
#include "link/LinkLayer.h"
#include "link/PortHolders.h"
#include "link/SharedState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cctype>
#include <cerrno>
#include <cstdio>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <utility>
#include <vector>

namespace varne {

namespace {

// However the reply trickles in, a block is closed after this long.
constexpr std::int32_t kLongestBlockMs = 5000;

// Case-sensitive: "com4" is not matched and is read as a device path.
bool isWindowsPortName(const std::string& name) {
    return name.size() >= 3 && name.compare(0, 3, "COM") == 0;
}

} // namespace

SerialPortDriver::SerialPortDriver(SharedState& shared, LinkLayer& link,
                                   std::function<std::string()> portName, SerialTiming timing)
    : shared_(shared), link_(link), portName_(std::move(portName)), timing_(timing) {}

// Examples: "COM 12" skips the blank and gives 12, "COM-3" gives -3, "/dev/ttyUSB0" gives its
// trailing 0, and a path ending in no digit gives 0. The running value is clamped, so
// "COM99999999999" gives 2147483647.
std::int32_t SerialPortDriver::portNumberOf(const std::string& name) {
    std::size_t at = 0;
    if (isWindowsPortName(name)) {
        at = 3;
        while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at])) != 0) {
            ++at;
        }
    } else {
        at = name.size();
        while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1])) != 0) {
            --at;
        }
    }
    bool negative = false;
    if (at < name.size() && (name[at] == '+' || name[at] == '-')) {
        negative = name[at] == '-';
        ++at;
    }
    std::int64_t number = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) != 0; ++at) {
        number = std::min<std::int64_t>(number * 10 + (name[at] - '0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(negative ? -number : number);
}

int SerialPortDriver::OpenTesterPort() {
    const std::string name = portName_ ? portName_() : std::string();
    if (name.empty()) {
        openFailure_ = "no tester port is known";
        return 0;
    }
    const std::int32_t number = portNumberOf(name);
    shared_.portNumber = static_cast<std::uint16_t>(number);

    // Reuse needs the fast timing, an open port and the same name as the last good open. Any other
    // case takes the full reopen below.
    if (!timing_.reopenBeforeEachFrame && comm_.GetPortOpen() && name == openName_) {
        // As a reopen would: what waits from before the request is not its reply.
        comm_.DiscardInput();
        return 1;
    }
    const bool wasOpen = comm_.GetPortOpen();
    if (wasOpen) {
        comm_.SetPortOpen(false);
    }
    // The dialog always waits here; the fast timing only after closing a port.
    if (timing_.reopenBeforeEachFrame || wasOpen) {
        QThread::msleep(static_cast<unsigned long>(timing_.openSettleMs));
    }

    comm_.SetCommPort(static_cast<std::int16_t>(number));
    comm_.SetPortName(QString::fromStdString(name));
    comm_.SetInBufferSize(2048);
    comm_.SetOutBufferSize(512);
    comm_.SetInputMode(1);
    comm_.SetSettings(QStringLiteral("38400,n,8,1"));
    comm_.SetRThreshold(1);
    comm_.SetDTREnable(false);
    comm_.SetRTSEnable(false);
    if (!comm_.SetPortOpen(true)) {
        reportOpenFailure(name);
        // The line went away during this download and has not come back: no request can
        // reach the tester, so its reply is not waited for.
        if (lostDuringDownload_ && shared_.uiPhase == UiPhase::Getting) {
            link_.expireReplyTimer();
        }
        return 0;
    }
    // The name enables the reuse path next time. Clearing the failure keeps openFailureReason
    // empty after a good open.
    openName_ = name;
    openFailure_.clear();
    lostDuringDownload_ = false;
    return 1;
}

void SerialPortDriver::reportOpenFailure(const std::string& name) {
#ifndef _WIN32
    // Checked before the error code: here a COM name is never a device, whatever error the open
    // gave.
    if (isWindowsPortName(name)) {
        openFailure_ = name + " is a Windows port name; name the tester's device in the port "
                              "file instead, for example /dev/ttyUSB0";
        return;
    }
#endif
    if (comm_.lastPortError() == CommPortError::NotFound) {
        openFailure_ = "no such port: " + name;
    } else if (comm_.lastPortError() == CommPortError::Permission) {
#ifdef _WIN32
        // A COM port opens for one program at a time.
        openFailure_ = name + " is in use by another program";
#else
        // errno is cleared so an EACCES left by an earlier call is not read as this check's
        // result. A port that is readable and writable but still refused counts as held by another
        // process.
        errno = 0;
        if (::access(name.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
            openFailure_ = "permission denied on " + name +
                           ": join the dialout group (sudo usermod -aG dialout $USER) or install "
                           "the udev rule that comes with the program, then log in again or "
                           "replug the tester";
        } else {
            openFailure_ = name + " is in use by another program";
            const std::vector<PortHolder> holders = otherProcessesHolding(name);
            // Example ending: ": a (process 12), b (process 34)". With no holder found the
            // sentence ends at "program".
            for (std::size_t i = 0; i < holders.size(); ++i) {
                openFailure_ += (i == 0 ? ": " : ", ") + holders[i].name + " (process " +
                                std::to_string(holders[i].pid) + ")";
            }
        }
#endif
    } else {
        openFailure_ = "cannot open " + name + ": " + comm_.lastError().toStdString();
    }
}

void SerialPortDriver::SendPayload(std::span<const std::uint8_t> frame) {
    if (frame.size() < 4) {
        return;
    }
    // Little-endian length in bytes 2 and 3: 0x0C, 0x00 give 12 payload bytes from byte 4. A
    // length past the frame's end is cut to what the frame holds.
    const std::size_t length = frame[2] + 256u * frame[3];
    const auto payload = frame.subspan(4, std::min(length, frame.size() - 4));
    const QByteArray bytes(reinterpret_cast<const char*>(payload.data()),
                           static_cast<qsizetype>(payload.size()));
    if (!comm_.SetOutput(bytes)) {
        std::fprintf(stderr, "%s: cannot write to the port: %s\n",
                     qPrintable(QCoreApplication::applicationName()),
                     qPrintable(comm_.lastError()));
    }
}

void SerialPortDriver::Close() {
    comm_.SetPortOpen(false);
    // The next OpenTesterPort then reopens, even under the fast timing.
    openName_.clear();
}

void SerialPortDriver::DrainStaleInput() {
    if (!comm_.GetPortOpen()) {
        return;
    }
    // The bytes read here are not a reply to anything: the receive event must not take them.
    inCommEvent_ = true;
    // If anything already waited, the line counts as sending, and drainQuietMs replaces
    // drainSilenceMs from the first wait.
    bool sending = !comm_.GetInput().isEmpty();
    if (timing_.drainSilenceMs > 0) {
        QElapsedTimer clock;
        clock.start();
        // Each wait is capped by what is left of drainLongestMs, and a wait that sees nothing ends
        // the drain. Fast timing: a silent line is released after 20 ms, while one still sending
        // is drained until quiet for 250 ms, or 2000 ms in all.
        for (qint64 left = timing_.drainLongestMs; left > 0;
             left = timing_.drainLongestMs - clock.elapsed()) {
            const int quiet = sending ? timing_.drainQuietMs : timing_.drainSilenceMs;
            if (!comm_.waitForInput(static_cast<int>(std::min<qint64>(quiet, left)))) {
                break;
            }
            sending = !comm_.GetInput().isEmpty() || sending;
        }
    }
    comm_.DiscardInput();
    inCommEvent_ = false;
    // A link loss raised during the drain was skipped by OnCommEvent while inCommEvent_ was set,
    // so it is looked for here.
    if (comm_.GetCommEvent() == CMSComm::kCommEventLinkLost) {
        testerGone();
    }
}

std::size_t SerialPortDriver::expectedReplyBytes() const {
    switch (shared_.sessionState) {
    case SessionState::AwaitingHandshake:
        return kHandshakeReplyLength;
    case SessionState::AwaitingReport:
        return kReportReplyLength;
    default:
        return 0;
    }
}

std::int64_t SerialPortDriver::takeReceiveWaitMs() {
    return std::exchange(receiveWaitMs_, 0);
}

void SerialPortDriver::OnCommEvent() {
    // Waiting for input re-raises the receive event; the block being read takes those bytes.
    if (inCommEvent_) {
        return;
    }
    if (comm_.GetCommEvent() == CMSComm::kCommEventLinkLost) {
        testerGone();
        return;
    }
    if (comm_.GetCommEvent() != CMSComm::kCommEventReceive || abandoned_.load()) {
        return;
    }
    if (shared_.uiPhase == UiPhase::ReportReady) {
        return; // the bytes stay waiting until the report has been written
    }
    if (shared_.uiPhase == UiPhase::Getting &&
        shared_.sessionState == SessionState::StartRequested) {
        // No request of this download has gone out yet: these bytes answer none of them.
        // Dropped at once, without the receive wait, so that the first tick keeps its time.
        comm_.GetInput();
        return;
    }
    inCommEvent_ = true;
    const Block block =
        timing_.endBlockWhenComplete ? readBlockUntilComplete() : readBlockFaithfully();
    receiveWaitMs_ += block.arrivingMs;
    inCommEvent_ = false;
    if (!block.bytes.isEmpty()) {
        link_.acceptReceivedBlock(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(block.bytes.constData()),
            static_cast<std::size_t>(block.bytes.size())));
    }
    if (comm_.GetCommEvent() == CMSComm::kCommEventLinkLost) {
        testerGone(); // while the block was read
    }
}

// Closing clears the open name. During a download the flag makes a failed reopen expire the timer
// again, and the timer is expired now rather than waited out.
void SerialPortDriver::testerGone() {
    std::fprintf(stderr, "%s: the tester's port %s is gone (unplugged or switched off?)\n",
                 qPrintable(QCoreApplication::applicationName()), openName_.c_str());
    std::fflush(stderr);
    Close();
    if (shared_.uiPhase == UiPhase::Getting) {
        lostDuringDownload_ = true;
        link_.expireReplyTimer();
    }
}

// Waits out the whole receive wait even after bytes arrive, then takes everything buffered in one
// read: 100 ms for the handshake and 1500 ms otherwise under the faithful timing. It stops early
// only on a failed wait with the port closed or the read abandoned. arrivingMs stays 0.
SerialPortDriver::Block SerialPortDriver::readBlockFaithfully() {
    const std::int32_t wait = shared_.sessionState == SessionState::AwaitingHandshake
                                  ? timing_.handshakeWaitMs
                                  : timing_.otherWaitMs;
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = wait; left > 0; left = wait - clock.elapsed()) {
        if (!waitForInputUnlessAbandoned(static_cast<int>(left)) &&
            (!comm_.GetPortOpen() || abandoned_.load())) {
            break;
        }
        if (progress_ && shared_.sessionState == SessionState::AwaitingReport) {
            progress_(static_cast<std::size_t>(comm_.GetInBufferCount()));
        }
    }
    if (abandoned_.load()) {
        return {};
    }
    return {comm_.GetInput(), 0};
}

// Gathers until the awaited reply is complete or the line has been quiet for a while, so that
// a pause inside a reply does not cut it in two.
SerialPortDriver::Block SerialPortDriver::readBlockUntilComplete() {
    const std::size_t expected = expectedReplyBytes();
    const bool reportReply = shared_.sessionState == SessionState::AwaitingReport;
    // Under the fast timing an awaited reply may pause 1000 ms, while bytes no request awaits end
    // after 50 ms.
    const int quietMs = expected > 0 ? timing_.replyQuietMs : timing_.idleGapMs;
    QElapsedTimer clock;
    clock.start();
    Block block{comm_.GetInput(), 0};
    qint64 lastArrival = 0;
    bool cutShort = false;
    // Starting from what was already buffered, a reply already whole never waits. With nothing
    // awaited, only quiet or the 5000 ms cap ends the loop. Bytes beyond the expected count stay
    // in the block.
    while (expected == 0 || static_cast<std::size_t>(block.bytes.size()) < expected) {
        if (clock.elapsed() >= kLongestBlockMs) {
            cutShort = true;
            break;
        }
        if (progress_ && reportReply) {
            progress_(static_cast<std::size_t>(block.bytes.size()));
        }
        if (!waitForInputUnlessAbandoned(quietMs)) {
            break;
        }
        block.bytes += comm_.GetInput();
        lastArrival = clock.elapsed();
    }
    if (abandoned_.load()) {
        return {};
    }
    if (progress_ && reportReply) {
        progress_(static_cast<std::size_t>(block.bytes.size()));
    }
    // The quiet that ended the block, and a line that never falls quiet, are not a reply
    // arriving: their time counts.
    block.arrivingMs = expected > 0 && !cutShort ? lastArrival : 0;
    return block;
}

// Polls in slices of at most 20 ms so abandonment is seen quickly. Input that arrives just as the
// read is abandoned still gives false.
bool SerialPortDriver::waitForInputUnlessAbandoned(int msecs) {
    constexpr int kLookEveryMs = 20;
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = msecs; left > 0 && !abandoned_.load(); left = msecs - clock.elapsed()) {
        if (comm_.waitForInput(static_cast<int>(std::min<qint64>(left, kLookEveryMs)))) {
            return !abandoned_.load();
        }
        if (!comm_.GetPortOpen()) {
            return false;
        }
    }
    return false;
}

} // namespace varne
