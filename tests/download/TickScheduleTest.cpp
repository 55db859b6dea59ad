#include "download/TickSchedule.h"

#include <gtest/gtest.h>

namespace varne {
namespace {

// The dialog's timing: a tick every period, each counting exactly the period, whatever happens.
TEST(TickScheduleTest, TheDialogsTimingTicksOnceAPeriodAndCountsThePeriod) {
    TickSchedule schedule(1000, false);
    EXPECT_FALSE(schedule.due(999));
    EXPECT_TRUE(schedule.due(1000));
    EXPECT_EQ(schedule.elapsedAt(1012, 700), 1000);
    schedule.ticked(1012, true);
    EXPECT_EQ(schedule.nextTickMs(), 2000) << "a late tick does not move the next one";
    schedule.replyArrived(1500);
    EXPECT_EQ(schedule.nextTickMs(), 2000) << "a reply does not bring the tick forward";
}

// The fast timing ticks at once when there is work and counts the time that passed, less the
// time spent gathering a reply that was arriving.
TEST(TickScheduleTest, TheEagerTimingTicksAtOnceWhenThereIsWork) {
    TickSchedule schedule(20, true);
    EXPECT_TRUE(schedule.due(0)) << "the first tick comes at once";
    schedule.ticked(0, true);
    EXPECT_EQ(schedule.nextTickMs(), 0) << "a tick that moved the session on is followed at once";
    schedule.ticked(1, false);
    EXPECT_EQ(schedule.nextTickMs(), 20);
    schedule.replyArrived(7);
    EXPECT_EQ(schedule.nextTickMs(), 7);
    EXPECT_EQ(schedule.elapsedAt(1500, 1200), 299);
    EXPECT_EQ(schedule.elapsedAt(1500, 5000), 0) << "never a negative count";
    schedule.ticked(1500, false);
    EXPECT_EQ(schedule.nextTickMs(), 1501) << "an overdue schedule ticks next at the earliest";
}

} // namespace
} // namespace varne
