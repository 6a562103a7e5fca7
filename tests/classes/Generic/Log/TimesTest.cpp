/*
 * Runs the timers of Times on a scripted clock and compares the printed report with expected text.
 * Timers and clock are shared static state, so the fixture clears the timers and installs
 * fakeClock before a test, then clears them again and passes a null clock afterwards. A test moves
 * time with at(), starts and stops timers by name, and reads the outcome through report(). The
 * scripted time itself is not reset between tests, so a test that starts timers calls at() first.
 */
#include "classes/Generic/Log/Times.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

using Generic::Times;

namespace {
// The scripted clock of these tests, in seconds; binary fractions keep the sums exact.
double fakeSeconds = 0.0;
double fakeClock() { return fakeSeconds; }

class TimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Times::clearTimers();
    Times::setClock(&fakeClock);
  }
  void TearDown() override {
    Times::clearTimers();
    Times::setClock(nullptr);
  }
  static void at(double seconds) { fakeSeconds = seconds; }
  static std::string report() {
    std::ostringstream out;
    Times::report(out);
    return out.str();
  }
};
}  // namespace

// A group's total is the time of the timer that bears the group's name, and the member sum leaves
// that timer out: 10 against 4 + 5 for the first group, so the overhead is 1. Percentages are
// shares of the group total, as with read's 2 of 5 seconds giving 40%.
TEST_F(TimesTest, ReportShowsGroupsTimersAndOverhead) {
  at(0);
  Times::startTimer(1, "all");
  Times::startTimer(1, "partA");
  at(4);
  Times::stopTimer("partA");
  Times::startTimer(1, "partB");
  at(9);
  Times::stopTimer("partB");
  at(10);
  Times::stopTimer("all");

  at(20);
  Times::startTimer(2, "io");
  Times::startTimer(2, "read");
  at(20.5);
  Times::stopTimer("read");
  at(21);
  Times::startTimer(2, "read");
  Times::startTimer(2, "idle");  // never stopped
  at(22.5);
  Times::stopTimer("read");
  Times::stopTimer("nobody");  // ignored
  at(25);
  Times::stopTimer("io");

  // Timers come out in name order, not start order: idle, io, read. The average, shortest and
  // longest lines appear for read, which has two measurements, and not for timers with one or
  // none.
  EXPECT_EQ(
      "\n\nValues for group 'all`:\n\n"
      "Total time of group:  10.000\n"
      "Sum of group members: 9.000\n"
      "Overhead:             1.000\n"
      "\nTimes for 'all`:\n"
      "Total time:       10.000 (100.000%)\n"
      "10.000\n"
      "\nTimes for 'partA`:\n"
      "Total time:       4.000 (40.000%)\n"
      "4.000\n"
      "\nTimes for 'partB`:\n"
      "Total time:       5.000 (50.000%)\n"
      "5.000\n"
      "\n\nValues for group 'io`:\n\n"
      "Total time of group:  5.000\n"
      "Sum of group members: 2.000\n"
      "Overhead:             3.000\n"
      "\nTimes for 'idle`:\n"
      "Total time:       0.000 (0.000%)\n"
      "\nTimes for 'io`:\n"
      "Total time:       5.000 (100.000%)\n"
      "5.000\n"
      "\nTimes for 'read`:\n"
      "Total time:       2.000 (40.000%)\n"
      "Average time:     1.000\n"
      "Shortest time:    0.500\n"
      "Longest time:     1.500\n"
      "Longest/shortest: 3.000\n"
      "0.500\n"
      "1.500\n",
      report());
}

// A timer keeps its first group; a start under a new id still creates that group, named after it.
// A stop without a new start measures again from the latest start.
TEST_F(TimesTest, TimerKeepsItsFirstGroup) {
  at(0);
  Times::startTimer(1, "all");
  Times::startTimer(1, "part");
  at(2);
  Times::stopTimer("part");
  at(3);
  // This start moves the measurement to second 3, so the stop at 4 adds 1 second, and that second
  // still counts for the first group.
  Times::startTimer(2, "part");
  at(4);
  Times::stopTimer("part");
  at(5);
  Times::stopTimer("all");
  // The latest start of "all" is at 0, so the second stop adds 6 to the earlier 5; part's share is
  // then 3 / 11 = 27.273%.
  at(6);
  Times::stopTimer("all");

  // The group named part has no members, yet its total is 3: the total is found by timer name even
  // though that timer belongs to another group.
  EXPECT_EQ(
      "\n\nValues for group 'all`:\n\n"
      "Total time of group:  11.000\n"
      "Sum of group members: 3.000\n"
      "Overhead:             8.000\n"
      "\nTimes for 'all`:\n"
      "Total time:       11.000 (100.000%)\n"
      "Average time:     5.500\n"
      "Shortest time:    5.000\n"
      "Longest time:     6.000\n"
      "Longest/shortest: 1.200\n"
      "5.000\n"
      "6.000\n"
      "\nTimes for 'part`:\n"
      "Total time:       3.000 (27.273%)\n"
      "Average time:     1.500\n"
      "Shortest time:    1.000\n"
      "Longest time:     2.000\n"
      "Longest/shortest: 2.000\n"
      "2.000\n"
      "1.000\n"
      "\n\nValues for group 'part`:\n\n"
      "Total time of group:  3.000\n"
      "Sum of group members: 0.000\n"
      "Overhead:             3.000\n",
      report());
}

// Library only: a group whose own timer never stopped divides by 0 and prints what IEEE gives.
TEST_F(TimesTest, PercentOfAnEmptyWholeDoesNotCrash) {
  at(0);
  Times::startTimer(7, "whole");
  Times::startTimer(7, "piece");
  at(2);
  Times::stopTimer("piece");
  const std::string text = report();
  EXPECT_NE(std::string::npos, text.find("Overhead:             -2.000\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Total time:       2.000 (inf%)\n")) << text;
}

TEST_F(TimesTest, EmptyReportStillSwitchesTheStream) {
  at(1);
  Times::startTimer(1, "gone");
  Times::clearTimers();
  std::ostringstream out;
  // With no timers nothing is printed, but the stream is left in fixed notation with three
  // decimals, which the caller's own output then inherits.
  Times::report(out);
  EXPECT_EQ("", out.str());
  out << 2.0 << ' ' << 1.23456;
  EXPECT_EQ("2.000 1.235", out.str());
}

TEST_F(TimesTest, WallClockReadsTheSystemTime) {
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const double clock = Times::getWallClock();
  const double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A double holding present-day seconds since the epoch has steps of about 2.4e-7, so the bounds
  // need a little slack. The fixture's fakeClock is installed here, so passing also shows that
  // getWallClock does not read it.
  EXPECT_LE(before - 1e-6, clock);
  EXPECT_GE(after + 1e-6, clock);
}
