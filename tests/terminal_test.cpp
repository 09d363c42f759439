// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The programs at a real terminal: each reply is typed only once its
// prompt has been read, so a prompt left in a buffer fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "process.h"
#include "same_bytes.h"
#include "texts.h"

namespace {

struct Session {
	std::string name;
	std::string program;
	Sink output;
	std::vector<Reply> replies;
	std::string transcript; // all the program's output, and the echo on a terminal
};

// What a terminal shows of text that the program writes or the user types:
// it turns each line end into a carriage return and a line feed.
std::string
on_terminal(const std::string &text)
{
	std::string shown;
	for (const char c : text)
		shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
	return shown;
}

TEST(Terminal, ShowsEachPromptBeforeReading)
{
	if (const std::string lacking = lacking_pseudo_terminals(); !lacking.empty())
		GTEST_SKIP() << lacking;
	using namespace texts;
	const Sink out = Sink::terminal;
	const Sink tee = Sink::pipe;
	const std::vector<Session> sessions = {
	        {"sum3, one reply a line",
	         build_paths::sum3,
	         out,
	         {{on_terminal(sum3_start), "4\n"},
	          {sum3_prompts[1], "5\n"},
	          {sum3_prompts[2], "6\n"}},
	         on_terminal(sum3_start + "4\n" + sum3_prompts[1] + "5\n" + sum3_prompts[2] +
	                     "6\n" + sum3_result("15"))},
	        {"sum3, three replies on one line",
	         build_paths::sum3,
	         out,
	         {{on_terminal(sum3_start), "1 2 3\n"}},
	         on_terminal(sum3_start + "1 2 3\n" + sum3_prompts[1] + sum3_prompts[2] +
	                     sum3_result("6"))},
	        {"sum3, Ctrl-D at the first prompt",
	         build_paths::sum3,
	         out,
	         {{on_terminal(sum3_start), "\x04"}},
	         on_terminal(sum3_output("0"))},
	        {"minus7",
	         build_paths::minus7,
	         out,
	         {{minus7_prompt, "10\n"}},
	         on_terminal(minus7_prompt + "10\n" + minus7_result("3"))},
	        {"minus7, Ctrl-D",
	         build_paths::minus7,
	         out,
	         {{minus7_prompt, "\x04"}},
	         on_terminal(minus7_output("-7"))},
	        // As in `sum3 | tee log`: the C library flushes a prompt before a
	        // read only when the output is a terminal too.
	        {"sum3 into a pipe",
	         build_paths::sum3,
	         tee,
	         {{sum3_start, "4\n"}, {sum3_prompts[1], "5\n"}, {sum3_prompts[2], "6\n"}},
	         sum3_output("15")},
	        {"minus7 into a pipe",
	         build_paths::minus7,
	         tee,
	         {{minus7_prompt, "-1\n"}},
	         minus7_output("-8")},
	};
	for (const Session &s : sessions) {
		SCOPED_TRACE(s.name);
		const Outcome o =
		        run(s.program,
		            {.source = Source::terminal, .sink = s.output, .replies = s.replies});
		EXPECT_EQ(o.exit_code, 0) << o.err;
		EXPECT_PRED_FORMAT2(same_bytes, o.out, s.transcript);
		EXPECT_EQ(o.err, "");
	}
}

} // namespace
