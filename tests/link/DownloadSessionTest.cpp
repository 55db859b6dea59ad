/*
 * Tests the download session by running a link layer, a session and a scripted tester together
 * through timer ticks, at a 1000 ms and a 20 ms period. Each Download wires the session into the
 * link, sets the shared session state to Idle and scripts good replies to the handshake and report
 * commands. A test calls start(), ticks until the shared UI phase or outcome changes, and checks
 * that tick and what was written to the tester. Failure cases silence or corrupt one reply and
 * expect the reply timer to end the download. Other tests cover a late reply after a failure, a
 * restart, a full transmit queue and an unknown step key.
 */
#include "link/DownloadSession.h"

#include "ScriptedTester.h"
#include "link/DownloadRequest.h"
#include "link/LinkLayer.h"
#include "link/SharedState.h"
#include "link/TimerTick.h"
#include "report/image/ReportImageBuilder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace varne {
namespace {

using test::handshakeReply;
using test::ScriptedTester;
using test::withCheckByte;
using Bytes = std::vector<std::uint8_t>;

// Copies the span into an owned vector so EXPECT_EQ can compare it with a Bytes value and print
// both on failure.
Bytes toBytes(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// One entry in slot 0 with three values; the same bytes serve as the scripted reply, as the image
// expected afterwards and, through corruptLast, as a failing reply.
Bytes sampleReportReply() {
    ReportImageBuilder builder;
    builder.entry(0, {.year = 26, .testType = 3}).values(0, 1.5F, 2.5F, 3.5F);
    return builder.replyPayload();
}

// One download as the dialog (or the command-line tool) runs it, with the scripted tester
// standing in for the UI step and the tester on the cable.
class Download {
public:
    // Members are built in declaration order, so shared and link exist before the session takes
    // them and link exists before the tester takes it; the member order below must stay as it is.
    explicit Download(std::int32_t tickMs,
                      std::uint16_t stepKey = DownloadSession::kReportDownloadStepKey)
        : tickMs_(tickMs), session(link, shared, stepKey) {
        // Connects the link to this session before any tick runs.
        link.configure(session);
        shared.sessionState = SessionState::Idle;
        // Good replies by default; a failure case replaces one of them with answer or silence
        // before calling start.
        tester.answer(kHandshakeCommand, handshakeReply(0x87));
        tester.answer(kReportCommand, sampleReportReply());
    }

    // Each call advances the tester's tick counter, which tickUntil and the tests use as their
    // clock.
    void tick() { timerTick(link, session, tickMs_, tester); }

    // Ticks until `done` holds, and gives the tick at which it first did (0 if never).
    int tickUntil(const std::function<bool()>& done, int limit = 500) {
        // The limit is on the tester's total tick count, not on ticks since this call, so a second
        // download in one Download shares the same 500-tick budget.
        while (tester.ticks() < limit) {
            tick();
            if (done()) {
                // The tick is absolute; tests subtract the tick at which they called start.
                return tester.ticks();
            }
        }
        return 0;
    }

    int tickUntilReportReady() {
        return tickUntil([this] { return shared.uiPhase == UiPhase::ReportReady; });
    }
    int tickUntilFailed() {
        return tickUntil([this] { return shared.outcome == DownloadOutcome::FailedNotReported; });
    }

private:
    std::int32_t tickMs_;

public:
    SharedState shared;
    LinkLayer link;
    DownloadSession session;
    ScriptedTester tester{link};
};

class DownloadByTickPeriod : public ::testing::TestWithParam<std::int32_t> {};

INSTANTIATE_TEST_SUITE_P(DialogAndConsoleTicks, DownloadByTickPeriod, ::testing::Values(1000, 20));

TEST_P(DownloadByTickPeriod, PromptRepliesDeliverTheHandshakeValueAndTheReportImage) {
    auto d = std::make_unique<Download>(GetParam());
    d->tick();
    EXPECT_TRUE(d->tester.written().empty()) << "nothing is sent before a start";

    d->session.start();
    EXPECT_TRUE(d->shared.busy);
    EXPECT_EQ(d->shared.uiPhase, UiPhase::Getting);
    const int started = d->tester.ticks();
    // Four ticks at both periods, so the successful exchange is paced by ticks rather than by
    // milliseconds.
    EXPECT_EQ(d->tickUntilReportReady() - started, 4);

    // Handshake at the first tick after start; its reply arrives before the next tick, the
    // report request follows at the second tick after that, and the report is ready at the
    // tick after its reply arrived.
    ASSERT_EQ(d->tester.written().size(), 2u);
    EXPECT_EQ(d->tester.written()[0].tick - started, 1);
    EXPECT_EQ(d->tester.written()[0].payload, ScriptedTester::handshakeRequest());
    EXPECT_EQ(d->tester.written()[1].tick - started, 3);
    EXPECT_EQ(d->tester.written()[1].payload, ScriptedTester::reportRequest());

    EXPECT_EQ(d->shared.sessionState, SessionState::ReportAccepted);
    EXPECT_EQ(d->shared.outcome, DownloadOutcome::None);
    EXPECT_EQ(d->shared.handshakeValue, -121) << "0x87 read as a signed byte";
    EXPECT_EQ(toBytes(d->shared.reportImage.bytes()), sampleReportReply());
    // After the report is accepted the link is back to Idle with nothing awaited.
    EXPECT_EQ(d->link.state(), LinkState::Idle);

    // A stray block after the report leaves the delivered image as it was.
    ASSERT_TRUE(d->link.acceptReceivedBlock(withCheckByte(Bytes(300, 0x11))));
    d->tick();
    EXPECT_EQ(toBytes(d->shared.reportImage.bytes()), sampleReportReply());
}

// The request records are compared with the scripted tester's bytes, and the last byte of each is
// also pinned, so the test still fails if both sides change together.
TEST(DownloadRequestTest, RecordsAreByteExact) {
    EXPECT_EQ(toBytes(handshakeRequestRecord()), ScriptedTester::handshakeRequest());
    EXPECT_EQ(toBytes(reportRequestRecord()), ScriptedTester::reportRequest());
    EXPECT_EQ(ScriptedTester::handshakeRequest().back(), 0xE0);
    EXPECT_EQ(ScriptedTester::reportRequest().back(), 0xF2);
}

// One way a reply can go wrong, with the tick and session state at which the failure must show.
struct FailureCase {
    const char* name;
    std::int32_t tickMs;
    std::uint8_t command; // the request whose reply goes wrong
    Bytes reply;          // empty: the tester stays silent
    int failureTick;      // counted from the start
    SessionState stateAfter;
};

// Makes gtest print only the case name instead of dumping the reply bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DownloadFailure, EndsThroughTheReplyTimer) {
    const FailureCase& c = GetParam();
    auto d = std::make_unique<Download>(c.tickMs);
    if (c.reply.empty()) {
        d->tester.silence(c.command);
    } else {
        d->tester.answer(c.command, c.reply);
    }
    d->session.start();
    // No tick runs before start here, so the returned tick already counts from the start.
    EXPECT_EQ(d->tickUntilFailed(), c.failureTick);
    EXPECT_EQ(d->shared.sessionState, c.stateAfter);
    EXPECT_EQ(d->shared.uiPhase, UiPhase::Getting) << "the UI step ends the download";
    // A handshake failure leaves the handshake value at 0; a report failure keeps the -121 from
    // the scripted handshake reply.
    EXPECT_EQ(d->shared.handshakeValue, c.command == kHandshakeCommand ? 0 : -121);
    EXPECT_TRUE(d->shared.reportImage.bytes().empty());
    EXPECT_EQ(d->link.state(), LinkState::Idle);
    // A failure leaves neither a frame waiting to go out nor the link awaiting a reply.
    EXPECT_EQ(d->link.transmitQueueCount(), 0);
}

// Adding one to the last byte, wrapping at 0xFF, breaks the check byte while keeping the length.
Bytes corruptLast(Bytes bytes) {
    bytes.back() = static_cast<std::uint8_t>(bytes.back() + 1);
    return bytes;
}

// At 20 ms the handshake request goes at tick 1, and 1 + 75 gives 76; the report request goes at
// tick 3, and 3 + 125 gives 128. A good handshake reply here is ten bytes starting with 0xAA plus
// a check byte; the malformed rows change the length to nine or eleven bytes or the first byte.
INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadFailure,
    ::testing::Values(
        // Handshake failures come at the second tick after the request, report failures at
        // the third; a 20 ms tick needs 75 ticks for 1500 ms and 125 for 2500 ms.
        FailureCase{
            "NoHandshakeReply", 1000, kHandshakeCommand, {}, 3, SessionState::AwaitingHandshake},
        FailureCase{"NoReportReply", 1000, kReportCommand, {}, 6, SessionState::AwaitingReport},
        FailureCase{"NoHandshakeReplyFastTick",
                    20,
                    kHandshakeCommand,
                    {},
                    76,
                    SessionState::AwaitingHandshake},
        FailureCase{
            "NoReportReplyFastTick", 20, kReportCommand, {}, 128, SessionState::AwaitingReport},
        FailureCase{"HandshakeWrongCheckByte", 1000, kHandshakeCommand,
                    corruptLast(handshakeReply(0x05)), 3, SessionState::AwaitingHandshake},
        FailureCase{"HandshakeTooShort", 1000, kHandshakeCommand,
                    withCheckByte({0xAA, 1, 2, 3, 4, 5, 6, 7, 8}), 3,
                    SessionState::AwaitingHandshake},
        FailureCase{"HandshakeTooLong", 1000, kHandshakeCommand,
                    withCheckByte({0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 3,
                    SessionState::AwaitingHandshake},
        FailureCase{"HandshakeWrongFirstByte", 1000, kHandshakeCommand,
                    withCheckByte({0xAB, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 3,
                    SessionState::AwaitingHandshake},
        FailureCase{"ReportWrongCheckByte", 1000, kReportCommand, corruptLast(sampleReportReply()),
                    6, SessionState::AwaitingReport}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

TEST(DownloadSessionTest, ReplyAfterAFailureChangesNothingAndAStartBeginsAgain) {
    auto d = std::make_unique<Download>(kDialogTickMs);
    d->tester.silence(kReportCommand);
    d->session.start();
    // Same timing as the NoReportReply row: the report request at tick 3 and the failure at tick
    // 6.
    ASSERT_EQ(d->tickUntilFailed(), 6);
    // What the UI step does when it tells the user.
    d->shared.outcome = DownloadOutcome::FailureReported;
    d->shared.uiPhase = UiPhase::Idle;
    d->shared.busy = false;

    // The missing reply arrives late, straight into the link; two ticks give the session time to
    // see it.
    ASSERT_TRUE(d->link.acceptReceivedBlock(sampleReportReply()));
    d->tick();
    d->tick();
    // The session stays where it failed: the late reply is neither accepted nor stored.
    EXPECT_EQ(d->shared.sessionState, SessionState::AwaitingReport);
    EXPECT_EQ(d->shared.uiPhase, UiPhase::Idle);
    EXPECT_EQ(d->shared.outcome, DownloadOutcome::FailureReported);
    EXPECT_TRUE(d->shared.reportImage.bytes().empty());
    // Only the two requests of the failed download have been written; nothing was retried.
    EXPECT_EQ(d->tester.written().size(), 2u);

    d->tester.answer(kReportCommand, sampleReportReply());
    d->session.start();
    // Start clears the reported outcome before the first tick.
    EXPECT_EQ(d->shared.outcome, DownloadOutcome::None);
    const int restarted = d->tester.ticks();
    EXPECT_EQ(d->tickUntilReportReady() - restarted, 4);
    // Two writes from the failed download plus the handshake and report requests of the new one.
    ASSERT_EQ(d->tester.written().size(), 4u);
    EXPECT_EQ(d->tester.written()[2].payload, ScriptedTester::handshakeRequest());
    EXPECT_EQ(toBytes(d->shared.reportImage.bytes()), sampleReportReply());
}

TEST(DownloadSessionTest, AFailedDownloadKeepsTheEarlierReportImage) {
    auto d = std::make_unique<Download>(kDialogTickMs);
    d->session.start();
    ASSERT_NE(d->tickUntilReportReady(), 0);
    // Puts the UI back to Idle as the UI step would after showing the report, so the second start
    // begins from an idle UI.
    d->shared.uiPhase = UiPhase::Idle;

    d->tester.answer(kReportCommand, corruptLast(sampleReportReply()));
    d->session.start();
    ASSERT_NE(d->tickUntilFailed(), 0);
    EXPECT_EQ(toBytes(d->shared.reportImage.bytes()), sampleReportReply());
}

// Two frames expecting replies, with a 60000 ms timeout, are queued ahead of the session, so its
// handshake request cannot be queued and the download fails at the first tick.
TEST(DownloadSessionTest, FailsAtOnceWhenTheRequestCannotBeQueued) {
    auto d = std::make_unique<Download>(kDialogTickMs);
    const Bytes filler(25, 0);
    ASSERT_TRUE(d->link.queueFrame({1, 0x01, filler, 60000}));
    ASSERT_TRUE(d->link.queueFrame({1, 0x02, filler, 60000}));
    d->session.start();
    EXPECT_EQ(d->tickUntilFailed(), 1);
}

TEST(DownloadSessionTest, UnknownStepKeyLeavesTheTickWithoutASessionStep) {
    // Step key 7 selects no session step, so start only sets StartRequested and ticks never
    // advance it or write a request.
    auto d = std::make_unique<Download>(kDialogTickMs, 7);
    EXPECT_FALSE(d->session.hasStep());
    d->session.start();
    for (int i = 0; i < 5; ++i) {
        d->tick();
    }
    EXPECT_TRUE(d->tester.written().empty());
    EXPECT_EQ(d->shared.sessionState, SessionState::StartRequested);
}

} // namespace
} // namespace varne
