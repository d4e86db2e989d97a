/*
 * Ends the program in each way it can be asked to and checks the result, the host status, the
 * screen left behind and the timeline records. `EndOf` runs a call and hands back how it ended,
 * and `RecordEnd` then writes the closing record. A listener turns timeline entries into JSON
 * lines, which the tests compare by position, so the order of events matters as much as their
 * content.
 */
#include "platform/program_end.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/screen.h"
#include "platform/timeline.h"
#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::EndOf;
using testing_support::FastMachine;

TEST(ProgramEnd, PutsBackTheTextModeAndReportsTheReason) {
  struct Case {
    std::function<void()> end;
    EndReason reason;
    int status;
    std::string message;
    std::string recorded;  // the end record's reason
  } cases[] = {
      {[] { EndProgram(); }, EndReason::Normal, 0, "", "normal"},
      {[] { EndProgram(EndReason::Escape); }, EndReason::Escape, 0, "", "escape"},
      {[] { FailWithMessage("Not a GIF87a file."); }, EndReason::Message, 1, "Not a GIF87a file.", "message"},
      {[] { IllegalFunctionCall("x"); }, EndReason::Fatal, 2, "Illegal function call (x)", "fatal"},
      {[] { EndProgram(EndReason::Closed); }, EndReason::Closed, 0, "", "closed"},
      {[] { EndBySignal(15); }, EndReason::Signal, 143, "", "signal"},
      {[] { EndBySignal(2); }, EndReason::Signal, 130, "", "signal"},
      {[] { EndProgram(EndReason::DisplayLost, "gone"); }, EndReason::DisplayLost, 69, "gone", "display"},
  };
  for (const Case& c : cases) {
    // A new machine for each case, since the one before has been ended and its mode put back.
    BootedMachine pc{FastMachine()};
    std::vector<std::string> events;
    // Declared after the machine and the list it writes to, so it goes first when the scope ends
    // and is not left referring to either.
    timeline::Listening listening(
        *pc.listeners, [&](const timeline::Entry& entry) { events.push_back(timeline::JsonLine(entry)); });
    // Starting in a graphics mode makes the return to text a real change, with a mode record to
    // look for.
    SetScreenMode(0x13);
    ProgramEnded end = EndOf(c.end);
    RecordEnd(end, end.HostStatus());
    EXPECT_EQ(end.reason, c.reason);
    EXPECT_EQ(end.HostStatus(), c.status);
    EXPECT_EQ(end.message, c.message);
    EXPECT_EQ(pc->video.Mode(), machine::VideoMode::Text80x25);
    // Guards the index below: the text mode has to be recorded second to last, right before the
    // end record.
    ASSERT_GE(events.size(), 2u);
    EXPECT_NE(events[events.size() - 2].find("\"event\":\"mode\",\"mode\":\"03h\""), std::string::npos)
        << events[events.size() - 2];
    EXPECT_NE(events.back().find("\"event\":\"end\",\"reason\":\"" + c.recorded +
                                 "\",\"status\":" + std::to_string(c.status) + "}"),
              std::string::npos)
        << events.back();
  }
}

TEST(ProgramEnd, MessageIsWrittenAtTheCursorBeforeTheEnd) {
  BootedMachine pc{FastMachine()};
  SetScreenMode(0x13);
  std::vector<std::string> events;
  // Listening starts after the mode switch, so the first event seen is the message and not the
  // mode; at least one more event has to follow it.
  timeline::Listening listening(
      *pc.listeners, [&](const timeline::Entry& entry) { events.push_back(timeline::JsonLine(entry)); });
  EndOf([] { FailWithMessage("Bad Wave File Format"); });
  ASSERT_GE(events.size(), 2u);
  EXPECT_NE(events[0].find("\"message\",\"text\":\"Bad Wave File Format\""), std::string::npos) << events[0];
}

}  // namespace
