// The programs at a real terminal: each reply is typed only once its
// prompt has been read, so a prompt left in a buffer fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal.h"

namespace {

struct Step {
	std::string prompt;
	std::string keys;
};

struct Session {
	std::string name;
	std::string program;
	Terminal::Output output;
	std::vector<Step> steps;
	std::string transcript; // all the program's output, and the echo on a terminal
};

TEST(Terminal, ShowsEachPromptBeforeWaitingForTheReply)
{
	const auto out = Terminal::Output::terminal;
	const auto tee = Terminal::Output::pipe;
	const std::vector<Session> sessions = {
	        {"sum3, one reply a line",
	         SUM3_PATH,
	         out,
	         {{"Input three integers.\r\nInteger n1: ", "4\n"},
	          {"Integer n2: ", "5\n"},
	          {"Integer n3: ", "6\n"}},
	         "Input three integers.\r\nInteger n1: 4\r\nInteger n2: 5\r\n"
	         "Integer n3: 6\r\nThe sum of three integers is 15."},
	        {"sum3, three replies on one line",
	         SUM3_PATH,
	         out,
	         {{"Integer n1: ", "1 2 3\n"}},
	         "Input three integers.\r\nInteger n1: 1 2 3\r\n"
	         "Integer n2: Integer n3: The sum of three integers is 6."},
	        {"sum3, Ctrl-D at the first prompt",
	         SUM3_PATH,
	         out,
	         {{"Integer n1: ", "\x04"}},
	         "Input three integers.\r\n"
	         "Integer n1: Integer n2: Integer n3: The sum of three integers is 0."},
	        {"minus7",
	         MINUS7_PATH,
	         out,
	         {{"Input integer: x = ", "10\n"}},
	         "Input integer: x = 10\r\nResult: x - 7 = 3\r\n"},
	        {"minus7, Ctrl-D",
	         MINUS7_PATH,
	         out,
	         {{"Input integer: x = ", "\x04"}},
	         "Input integer: x = Result: x - 7 = -7\r\n"},
	        // As in `sum3 | tee log`: the C library flushes a prompt before a
	        // read only when the output is a terminal too.
	        {"sum3 into a pipe",
	         SUM3_PATH,
	         tee,
	         {{"Input three integers.\nInteger n1: ", "4\n"},
	          {"Integer n2: ", "5\n"},
	          {"Integer n3: ", "6\n"}},
	         "Input three integers.\nInteger n1: Integer n2: Integer n3: "
	         "The sum of three integers is 15."},
	        {"minus7 into a pipe",
	         MINUS7_PATH,
	         tee,
	         {{"Input integer: x = ", "-1\n"}},
	         "Input integer: x = Result: x - 7 = -8\n"},
	};
	for (const Session &s : sessions) {
		SCOPED_TRACE(s.name);
		Terminal t(s.program, s.output);
		for (const Step &step : s.steps) {
			ASSERT_TRUE(t.wait_for(step.prompt)) << "no prompt \"" << step.prompt
			                                     << "\" in \"" << t.output() << "\"";
			t.type(step.keys);
		}
		EXPECT_EQ(t.finish(), 0);
		EXPECT_EQ(t.output(), s.transcript);
	}
}

} // namespace
