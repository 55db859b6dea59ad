/*
 * Tests the serial port driver against a simulator process on a pseudo-terminal and against a bare
 * pseudo-terminal the test itself writes to as the tester. The fixture holds a Qt core
 * application, shared state, a link layer and a download session; driverFor builds a driver that
 * learns its port name from a callback. Tests connect the port's OnComm signal to OnCommEvent so
 * arriving bytes reach the driver, which puts a whole reply into the link's receive queue as one
 * block; receiveStep then moves it into the current frame for checking. Cases cover port-number
 * parsing, open settings and failure reasons, reopening per timing, dropping stale input, paused
 * replies, a vanished port and listing the processes holding a device.
 */
#include "link/SerialPortDriver.h"

#include "link/CheckByte.h"
#include "link/DownloadRequest.h"
#include "link/DownloadSession.h"
#include "link/LinkFrame.h"
#include "link/LinkLayer.h"
#include "link/PortHolders.h"
#include "link/SharedState.h"
#include "sim/PseudoTerminal.h"
#include "sim/TesterSimulator.h"
#include "support/ProcessRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace varne {
namespace {

TEST(SerialPortDriver, PortNumbersFollowTheComRuleAndTheDeviceNumber) {
    struct Case {
        const char* name;
        std::int32_t number;
    };
    // "COM  7x" gives 7 and "COM-5" gives -5 while "COMx9" gives 0; a device path gives its
    // trailing number, and a name with no number gives 0.
    for (const Case c :
         {Case{"COM3", 3}, Case{"COM12", 12}, Case{"COM", 0}, Case{"CO", 0}, Case{"COM  7x", 7},
          Case{"COM-5", -5}, Case{"COMx9", 0}, Case{"/dev/ttyUSB7", 7}, Case{"/dev/ttyS0", 0},
          Case{"/dev/pts/113", 113}, Case{"", 0}}) {
        EXPECT_EQ(SerialPortDriver::portNumberOf(c.name), c.number) << c.name;
    }
}

class SerialPortDriverTest : public testing::Test {
protected:
    // The session must be configured on the link before a driver feeds received blocks into it.
    SerialPortDriverTest() { link.configure(session); }

    std::unique_ptr<SerialPortDriver> driverFor(const std::string& port, SerialTiming timing) {
        return std::make_unique<SerialPortDriver>(
            shared, link, [port] { return port; }, timing);
    }

    // QCoreApplication keeps a reference to argc and uses argv, so both are members declared
    // before app and outlive it.
    int argc = 1;
    char name[8] = "test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    SharedState shared;
    LinkLayer link;
    DownloadSession session{link, shared};
};

TEST_F(SerialPortDriverTest, TalksToTheSimulatorAndFramesTheWholeReplyAsOneBlock) {
    // The simulator answers handshakes with 113, checked in the reply below.
    test::SimulatorProcess simulator({"--no-pace", "--handshake", "113"});
    ASSERT_FALSE(simulator.devicePath().isEmpty());
    for (const SerialTiming timing : {SerialTiming::fast(), SerialTiming::faithful()}) {
        SCOPED_TRACE(timing.tickMs);
        auto driver = driverFor(simulator.devicePath().toStdString(), timing);
        // Without this connection the port's arrival signal reaches nothing and no block is ever
        // queued.
        QObject::connect(&driver->comm(), &CMSComm::OnComm, [&driver] { driver->OnCommEvent(); });
        ASSERT_EQ(driver->OpenTesterPort(), 1) << driver->openFailureReason();
        EXPECT_EQ(shared.portNumber,
                  SerialPortDriver::portNumberOf(simulator.devicePath().toStdString()));
        EXPECT_EQ(driver->comm().GetSettings(), "38400,n,8,1");
        EXPECT_FALSE(driver->comm().GetDTREnable());
        EXPECT_FALSE(driver->comm().GetRTSEnable());

        // A link frame goes on the wire as its payload only.
        const RequestRecord request = handshakeRequestRecord();
        std::array<std::uint8_t, kTransmitFrameCapacity> frame{};
        writeFrame(frame, kTransmitStartByte, kHandshakeCommand, request);
        // The driver takes incoming bytes as a reply only while a reply is awaited; in
        // StartRequested they are dropped, as the drain test shows.
        shared.sessionState = SessionState::AwaitingHandshake;
        driver->SendPayload(frame);

        const auto before = link.receiveQueueCount();
        QElapsedTimer clock;
        clock.start();
        // Polls in 100 ms waits for at most 3 s, stopping as soon as one block is queued.
        while (link.receiveQueueCount() == before && clock.elapsed() < 3000) {
            driver->comm().waitForInput(100);
        }
        ASSERT_EQ(link.receiveQueueCount(), before + 1);
        link.receiveStep(); // idle link: the frame is only parked in the current-frame buffer
        const auto reply = framePayload(link.currentFrame());
        // Eleven bytes: 0xAA first, the handshake value at index 8 and a check byte over the first
        // ten at index 10.
        ASSERT_EQ(reply.size(), 11u);
        EXPECT_EQ(reply[0], 0xAA);
        EXPECT_EQ(reply[8], 113);
        EXPECT_EQ(reply[10], checkByte(reply.first(10)));
        driver->Close();
        EXPECT_FALSE(driver->IsOpen());
    }
}

// The first driver keeps the device open, so every later driver on the same device finds it in
// use.
TEST_F(SerialPortDriverTest, OpenFailuresSayWhy) {
    test::SimulatorProcess simulator({"--no-pace"});
    const std::string device = simulator.devicePath().toStdString();
    auto first = driverFor(device, SerialTiming::fast());
    ASSERT_EQ(first->OpenTesterPort(), 1);

    struct Case {
        std::string port;
        std::string reason;
    };
    const std::vector<Case> cases{
        {device, device + " is in use by another program"},
        {"/dev/varne-no-such-port", "no such port: /dev/varne-no-such-port"},
        {"COM4", "COM4 is a Windows port name"},
        {"", "no tester port is known"},
    };
    for (const Case& c : cases) {
        auto driver = driverFor(c.port, SerialTiming::fast());
        EXPECT_EQ(driver->OpenTesterPort(), 0) << c.port;
        // rfind at position 0 is a prefix test, so the reason may go on past the expected text.
        EXPECT_EQ(driver->openFailureReason().rfind(c.reason, 0), 0u)
            << c.port << ": " << driver->openFailureReason();
        EXPECT_FALSE(driver->IsOpen());
    }
}

TEST_F(SerialPortDriverTest, FaithfulTimingReopensThePortForEveryFrameAndFastTimingKeepsIt) {
    test::SimulatorProcess simulator({"--no-pace"});
    const std::string device = simulator.devicePath().toStdString();
    auto fast = driverFor(device, SerialTiming::fast());
    ASSERT_EQ(fast->OpenTesterPort(), 1);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(fast->OpenTesterPort(), 1);
    // A second open on an already open port under fast timing returns at once.
    EXPECT_LT(clock.elapsed(), 40) << "an open port is kept as it is";
    fast->Close();

    auto faithful = driverFor(device, SerialTiming::faithful());
    ASSERT_EQ(faithful->OpenTesterPort(), 1);
    clock.restart();
    ASSERT_EQ(faithful->OpenTesterPort(), 1);
    // Faithful timing closes the port, waits 50 ms and opens it again, so the second open takes at
    // least that long.
    EXPECT_GE(clock.elapsed(), 50) << "closed, 50 ms settle, opened again";
    EXPECT_TRUE(faithful->IsOpen());
}

// A tester line of our own, on which the test writes what the tester would send.
class TesterLine {
public:
    // Writes to the pseudo-terminal's master side, so the bytes arrive at the driver as if the
    // tester had sent them.
    void send(std::span<const std::uint8_t> bytes) {
        ASSERT_EQ(::write(pty_.masterFd(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::string device() const { return pty_.devicePath(); }
    // Closing the master makes the driver's device vanish, as a pulled cable would.
    void unplug() { pty_.close(); }

private:
    PseudoTerminal pty_;
};

// Waits, as the command-line tool does between ticks, until `done` or 3 s have passed.
bool waitForDriver(SerialPortDriver& driver, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000) {
        // When no input came within 50 ms the Qt event loop runs once, so queued events still
        // reach the driver.
        if (!driver.comm().waitForInput(50)) {
            QCoreApplication::processEvents();
        }
    }
    // Checked again so that running out of the 3 s returns false.
    return done();
}

TEST_F(SerialPortDriverTest, BytesWaitingBeforeARequestAreNotTakenForItsReply) {
    TesterLine line;
    auto driver = driverFor(line.device(), SerialTiming::fast());
    QObject::connect(&driver->comm(), &CMSComm::OnComm, [&driver] { driver->OnCommEvent(); });
    ASSERT_EQ(driver->OpenTesterPort(), 1);

    // Left over from an earlier exchange; nobody has read them yet.
    const std::array<std::uint8_t, 5> stale{0x55, 0x01, 0x02, 0x03, 0x04};
    line.send(stale);
    // Gives the stale bytes time to reach the port before the next open.
    QThread::msleep(100);

    // The request's open keeps the port but drops what waits in it.
    ASSERT_EQ(driver->OpenTesterPort(), 1);
    shared.sessionState = SessionState::AwaitingHandshake;
    const auto reply = TesterSimulator::handshakeReply(7);
    line.send(reply);
    ASSERT_TRUE(waitForDriver(*driver, [&] { return link.receiveQueueCount() > 0; }));
    link.receiveStep();
    const auto payload = framePayload(link.currentFrame());
    // Exactly the reply, so none of the stale bytes were put in front of it.
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.end()),
              std::vector<std::uint8_t>(reply.begin(), reply.end()));
}

// Before the first request of a download, what is still arriving from before is dropped: the
// fast timing waits until the line is quiet (and no longer than 2 s); the dialog's timing
// waits for nothing, so that its first tick keeps its time.
TEST_F(SerialPortDriverTest, WhatStillArrivesBeforeTheFirstRequestIsDropped) {
    struct Case {
        const char* what;
        SerialTiming timing;
        int streamMs; // the tester goes on sending this long
        int leastMs;  // the drain takes at least ...
        int mostMs;   // ... and at most this long
    };
    // A quiet line still costs a short wait (15 to 400 ms); 600 ms of stream keeps fast timing
    // waiting until after it stops (800 to 1400 ms); a 2600 ms stream is cut near the 2 s cap
    // (1900 to 2500 ms); faithful timing returns within 100 ms.
    const Case cases[] = {
        {"a quiet line", SerialTiming::fast(), 0, 15, 400},
        {"the rest of a reply", SerialTiming::fast(), 600, 800, 1400},
        {"a line that does not fall quiet", SerialTiming::fast(), 2600, 1900, 2500},
        {"the dialog's timing", SerialTiming::faithful(), 600, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TesterLine line;
        auto driver = driverFor(line.device(), c.timing);
        QObject::connect(&driver->comm(), &CMSComm::OnComm, [&driver] { driver->OnCommEvent(); });
        ASSERT_EQ(driver->OpenTesterPort(), 1);
        std::atomic<bool> streaming{true};
        // Writes a 32-byte chunk every 8 ms for streamMs; for 600 ms that is 75 chunks, 2400
        // bytes.
        std::thread tester([&] {
            const std::array<std::uint8_t, 32> chunk{0x5A, 0x11, 0x22};
            for (int ms = 0; ms < c.streamMs; ms += 8) {
                line.send(chunk);
                std::this_thread::sleep_for(std::chrono::milliseconds(8));
            }
            streaming = false;
        });
        QElapsedTimer clock;
        clock.start();
        driver->DrainStaleInput();
        const qint64 drained = clock.elapsed();
        EXPECT_GE(drained, c.leastMs);
        EXPECT_LE(drained, c.mostMs);

        // The download starts: whatever comes before its first request answers none, and is
        // dropped as it comes, without the receive wait.
        shared.uiPhase = UiPhase::Getting;
        shared.sessionState = SessionState::StartRequested;
        clock.restart();
        while (streaming) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        tester.join();
        QThread::msleep(100);
        QCoreApplication::processEvents();
        // The stream time left after the drain plus 500 ms of slack, so a receive wait on the
        // dropped bytes would overrun it.
        EXPECT_LT(clock.elapsed(), std::max<qint64>(c.streamMs - drained, 0) + 500);
        EXPECT_EQ(link.receiveQueueCount(), 0u);

        // The handshake reply is then taken whole, and only it.
        shared.sessionState = SessionState::AwaitingHandshake;
        const auto reply = TesterSimulator::handshakeReply(7);
        line.send(reply);
        ASSERT_TRUE(waitForDriver(*driver, [&] { return link.receiveQueueCount() > 0; }));
        link.receiveStep();
        const auto payload = framePayload(link.currentFrame());
        EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.end()),
                  std::vector<std::uint8_t>(reply.begin(), reply.end()));
        // The fixture's shared state is reused by every case, so it is reset for the next one.
        shared = SharedState{};
    }
}

TEST_F(SerialPortDriverTest, AReplyThatPausesIsGatheredWhole) {
    TesterLine line;
    auto driver = driverFor(line.device(), SerialTiming::fast());
    QObject::connect(&driver->comm(), &CMSComm::OnComm, [&driver] { driver->OnCommEvent(); });
    ASSERT_EQ(driver->OpenTesterPort(), 1);
    shared.sessionState = SessionState::AwaitingHandshake;
    const auto reply = TesterSimulator::handshakeReply(7);

    // Four bytes now and the rest after 600 ms, a gap the driver must wait through inside one
    // reply.
    line.send(std::span(reply).first(4));
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        line.send(std::span(reply).subspan(4));
    });
    const bool received = waitForDriver(*driver, [&] { return link.receiveQueueCount() > 0; });
    rest.join();
    ASSERT_TRUE(received);
    EXPECT_EQ(link.receiveQueueCount(), 1u) << "one block";
    link.receiveStep();
    EXPECT_EQ(framePayload(link.currentFrame()).size(), reply.size());
    // Blocked while the reply was arriving: that time is not the reply timer's.
    EXPECT_GE(driver->takeReceiveWaitMs(), 500);
    // Taking the wait time resets it, so a second take gives 0.
    EXPECT_EQ(driver->takeReceiveWaitMs(), 0);
}

TEST_F(SerialPortDriverTest, AVanishedPortIsClosedAndEndsTheWaitForTheReply) {
    struct Case {
        SerialTiming timing;
        UiPhase phase;
        bool replyTimerCut;
    };
    // While downloading, a vanished port ends the reply timer at both timings; with the UI idle
    // the timer is left as it was.
    for (const Case& c : {Case{SerialTiming::fast(), UiPhase::Getting, true},
                          Case{SerialTiming::faithful(), UiPhase::Getting, true},
                          Case{SerialTiming::fast(), UiPhase::Idle, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.timing.tickMs << " ms tick, phase " << static_cast<int>(c.phase));
        // Each case has its own state, link and session so that no reply timer or queue carries
        // over between cases.
        SharedState state;
        LinkLayer lineLink;
        DownloadSession lineSession(lineLink, state);
        lineLink.configure(lineSession);
        TesterLine line;
        SerialPortDriver driver(
            state, lineLink, [&line] { return line.device(); }, c.timing);
        QObject::connect(&driver.comm(), &CMSComm::OnComm, [&driver] { driver.OnCommEvent(); });
        ASSERT_EQ(driver.OpenTesterPort(), 1);

        // The handshake request is out and its reply awaited.
        state.uiPhase = c.phase;
        const RequestRecord request = handshakeRequestRecord();
        // The same path a real request takes: queued, moved to the pending frame by transmitStep,
        // then written by the driver.
        ASSERT_TRUE(lineLink.queueFrame({TransmitRequest::kModeExpectsReply, kHandshakeCommand,
                                         request, kHandshakeReplyTimeoutMs}));
        lineLink.transmitStep();
        driver.SendPayload(lineLink.takePendingFrame());
        state.sessionState = SessionState::AwaitingHandshake;
        // A partial reply, so the driver is in the middle of gathering a block when the line goes.
        line.send(std::array<std::uint8_t, 3>{0xAA, 1, 2}); // a reply begins ...

        QElapsedTimer clock;
        clock.start();
        QThread::msleep(30);
        line.unplug(); // ... and the cable is pulled
        ASSERT_TRUE(waitForDriver(driver, [&] { return !driver.IsOpen(); }));
        EXPECT_LT(clock.elapsed(), 1000) << "noticed at once, not after the receive wait";
        EXPECT_EQ(lineLink.replyTimer().expired(), c.replyTimerCut);
        if (c.replyTimerCut) {
            // With the timer cut, the next receive step ends the download as a failure not yet
            // reported.
            lineLink.receiveStep();
            EXPECT_EQ(state.outcome, DownloadOutcome::FailedNotReported);
        }
    }
}

TEST(PortHolders, NamesTheOtherProcessesThatHoldADeviceOpen) {
    test::SimulatorProcess simulator({"--no-pace"});
    const std::string device = simulator.devicePath().toStdString();
    ASSERT_FALSE(device.empty());
    // The simulator itself holds its device open; this process does not count.
    const std::vector<PortHolder> holders = otherProcessesHolding(device);
    ASSERT_EQ(holders.size(), 1u);
    // The simulator's process name, from the only other holder of its device.
    EXPECT_EQ(holders[0].name, "varne");
    EXPECT_GT(holders[0].pid, 0);

    // An open from this test process adds no holder, because the holder list counts only other
    // processes.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(otherProcessesHolding(device).size(), 1u);
    ::close(fd);
    EXPECT_TRUE(otherProcessesHolding("/dev/varne-no-such-port").empty());
}

} // namespace
} // namespace varne
