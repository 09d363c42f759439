// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// sum3 and minus7 as a user meets them: real processes, their standard
// input a pipe or a file, their output compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "build_paths.h"
#include "process.h"
#include "same_bytes.h"
#include "texts.h"

namespace {

using namespace std::string_literals;
using texts::minus7_output;
using texts::sum3_output;

const std::string sum3 = build_paths::sum3;
const std::string minus7 = build_paths::minus7;

// Every byte from 0x80 to 0xFF: none is white space or a digit in the C
// locale.
std::string
high_bytes()
{
	std::string bytes;
	for (int b = 0x80; b <= 0xff; ++b)
		bytes += static_cast<char>(b);
	return bytes;
}

struct Case {
	std::string input;
	std::string result;
};

void
expect_results(const std::string &program, const std::vector<Case> &cases,
               std::string (*output)(const std::string &))
{
	for (const Source source : {Source::pipe, Source::file})
		for (const Case &c : cases) {
			SCOPED_TRACE(::testing::PrintToString(c.input) + " from a " +
			             (source == Source::pipe ? "pipe" : "file"));
			const Outcome o = run(program, {.input = {{c.input}}, .source = source});
			EXPECT_PRED_FORMAT2(same_bytes, o.out, output(c.result));
			EXPECT_EQ(o.err, "");
			EXPECT_EQ(o.exit_code, 0);
		}
}

TEST(Sum3, WritesTheSumOfWhatIsTyped)
{
	expect_results(sum3,
	               {
	                       {"4 5 6", "15"},
	                       {"1 2 3\n", "6"},
	                       {"4\n5\n6\n", "15"},
	                       {" \t\n\n4\n\n\t  5 \v\f\r\n6", "15"},
	                       {"-5 +3 2", "0"},
	                       {"2147483647 1 0", "-2147483648"},
	                       {"-2147483648 -1 0", "2147483647"},
	                       {"2147483647 2147483647 2147483647", "2147483645"},
	                       {"7abc 8 9", "7"},
	                       {"2.9 3 4", "2"},
	                       {"", "0"},
	                       {"abc", "0"},
	                       {"1 2", "3"},
	                       // A sign without digits is consumed and reads as 0.
	                       {"- 5 6", "11"},
	                       {"+-5 1 1", "-4"},
	                       // Beyond the range a value is clamped, then added.
	                       {"2147483648 0 0", "2147483647"},
	                       {"-99999999999999999999999 0 0", "-2147483648"},
	                       {"99999999999 1 0", "-2147483648"},
	                       // Ten digits in range, then one more.
	                       {"21474836470 0 0", "2147483647"},
	                       {"-21474836470 0 0", "-2147483648"},
	                       {"18446744073709551617 1 0", "-2147483648"},
	                       {"0000000000000000000000012 0 0", "12"},
	                       // Bytes that are neither white space nor digits
	                       // stop every read after them.
	                       {"1\0 2 3"s, "1"},
	                       {high_bytes() + " 5 6", "0"},
	                       {"5\xff 6 7", "5"},
	                       // A UTF-8 no-break space is no white space to "%d".
	                       {"\xc2\xa0"
	                        "5 6 7",
	                        "0"},
	                       {"1\r\n2\r\n3\r\n", "6"},
	                       {"1 2 -", "3"},
	                       {"--5 1 1", "-4"},
	               },
	               sum3_output);
}

TEST(Minus7, WritesTheValueLessSeven)
{
	expect_results(minus7,
	               {
	                       {"10", "3"},
	                       {"7", "0"},
	                       {"0", "-7"},
	                       {"-1", "-8"},
	                       {"+8", "1"},
	                       {" \n\t\n 8\n", "1"},
	                       {"-2147483648", "2147483641"},
	                       {"2147483647", "2147483640"},
	                       {"abc", "-7"},
	                       {"", "-7"},
	                       {"12 34\n", "5"},
	                       {"3.9", "-4"},
	                       {"-", "-7"},
	                       {"2147483648", "2147483640"},
	                       {"-9999999999", "2147483641"},
	                       {"-21474836479", "2147483641"},
	                       {"21474836479", "2147483640"},
	                       {"18446744073709551617", "2147483640"},
	                       {"-18446744073709551617", "2147483641"},
	                       {"0000000000000000000000012", "5"},
	                       {"\0005"s, "-7"},
	                       {high_bytes() + "5", "-7"},
	                       {"\xc2\xa0"
	                        "5",
	                        "-7"},
	                       {"12\r\n", "5"},
	                       {"+", "-7"},
	                       {"+-5", "-7"},
	                       {"--5", "-7"},
	               },
	               minus7_output);
}

TEST(Programs, IgnoreTheirArguments)
{
	const std::vector<std::string> args = {"--help", "-5", "x"};
	EXPECT_PRED_FORMAT2(same_bytes, run(sum3, {.input = {{"1 2 3"}}, .args = args}).out,
	                    sum3_output("6"));
	EXPECT_PRED_FORMAT2(same_bytes, run(minus7, {.input = {{"1"}}, .args = args}).out,
	                    minus7_output("-6"));
}

// As in `{ minus7 >/dev/null; cat; } < numbers.txt`: the next reader of the
// file starts at the byte after the last value.
TEST(Programs, LeaveUnreadInputInTheFile)
{
	const Outcome s = run(sum3, {.input = {{"1 2 3 4 rest\n"}}, .source = Source::file});
	EXPECT_PRED_FORMAT2(same_bytes, s.out, sum3_output("6"));
	EXPECT_EQ(s.input_offset, 5);

	const Outcome m = run(minus7, {.input = {{"12 34\nrest\n"}}, .source = Source::file});
	EXPECT_PRED_FORMAT2(same_bytes, m.out, minus7_output("5"));
	EXPECT_EQ(m.input_offset, 2);

	const Outcome stopped = run(minus7, {.input = {{"7abc"}}, .source = Source::file});
	EXPECT_EQ(stopped.input_offset, 1);
}

// glibc gives a stream on a descriptor a buffer of its st_blksize, up to
// BUFSIZ: most often 4 KiB.
std::size_t
stdio_buffer_size(Source source)
{
	return std::min<std::size_t>(static_cast<std::size_t>(input_block_size(source)), BUFSIZ);
}

// Where a following reader of standard input starts once sum3 has read
// values, the input's first bytes: in a file, right after them; in a filled
// pipe, after the last buffer the program had to read to see the byte after
// them.
std::size_t
next_reader_start(const std::string &input, std::size_t values, Source source, std::size_t buffer)
{
	if (source == Source::file || values == input.size())
		return values;
	return std::min((values / buffer + 1) * buffer, input.size());
}

struct EdgeCase {
	std::string values; // up to the end of sum3's third value
	std::string sum;
};

// Runs of white space and of digits whose first byte after them, or whose
// end of input, comes at the stdio buffer's edges, a byte or two to either
// side, and in the middle of a buffer after a full one.
std::vector<EdgeCase>
edge_cases(std::size_t buffer)
{
	std::vector<EdgeCase> cases;
	for (const std::size_t edge : {buffer, 2 * buffer})
		for (const std::size_t at :
		     {edge - 2, edge - 1, edge, edge + 1, edge + buffer / 2}) {
			cases.push_back({std::string(at, ' ') + "4 5 6", "15"});
			cases.push_back({"4" + std::string(at - 1, '\n') + "5 6", "15"});
			cases.push_back({std::string(at - 1, ' ') + "-4 5 6", "7"});
			cases.push_back({std::string(at - 1, '0') + "4 5 6", "15"});
			cases.push_back({std::string(at, '9') + " 5 6", "-2147483638"});
			cases.push_back({"1 2 " + std::string(at - 5, '0') + "3", "6"});
		}
	return cases;
}

// How standard input is buffered, by the words that run a program so.
struct InputBuffering {
	std::string name;
	std::vector<std::string> wrapper; // before the program's path
	bool unbuffered;
};

std::vector<InputBuffering>
input_bufferings()
{
	std::vector<InputBuffering> bufferings = {{"as the C library buffers it", {}, false}};
#if !defined(SANITIZED) && defined(STDBUF_PATH) && defined(ENV_PATH)
	// As in the stream failures' table, neither the sanitizers' build nor
	// a cross build can run the programs under stdbuf.  stdbuf refuses
	// -iL, line buffering meaning nothing to a read, but its library takes
	// the mode from the environment all the same; standard error is
	// unbuffered already.
	bufferings.push_back({"unbuffered", {STDBUF_PATH, "-i0"}, true});
	bufferings.push_back(
	        {"line-buffered", {ENV_PATH, "_STDBUF_I=L", STDBUF_PATH, "-e0"}, false});
#endif
	return bufferings;
}

// The programs read white space and digits a buffer at a time: a run that
// crosses the buffer's edge reads as any other, and leaves the stream where
// the byte-at-a-time reading of scanf leaves it, for whoever reads next,
// however standard input is buffered.
TEST(Programs, ReadRunsAcrossTheBufferEdge)
{
	for (const InputBuffering &b : input_bufferings())
		for (const Source source : {Source::file, Source::filled_pipe}) {
			const std::size_t buffer = stdio_buffer_size(source);
			const std::size_t read_ahead = b.unbuffered ? 1 : buffer;
			const std::string tail = "\nthe rest\n" + std::string(2 * buffer, 'r');
			std::string path = sum3;
			std::vector<std::string> args;
			if (!b.wrapper.empty()) {
				path = b.wrapper.front();
				args.assign(b.wrapper.begin() + 1, b.wrapper.end());
				args.push_back(sum3);
			}
			for (const EdgeCase &c : edge_cases(buffer))
				for (const std::string &after : {tail, std::string()}) {
					const std::string input = c.values + after;
					SCOPED_TRACE(
					        std::to_string(c.values.size()) +
					        " bytes of values, " +
					        std::to_string(after.size()) + " after, " +
					        ::testing::PrintToString(c.values.substr(0, 8)) +
					        "... from a " +
					        (source == Source::file ? "file" : "filled pipe") +
					        ", buffer " + std::to_string(buffer) + ", stdin " +
					        b.name);
					const Outcome o = run(path, {.input = {{input}},
					                             .source = source,
					                             .args = args});
					EXPECT_PRED_FORMAT2(same_bytes, o.out, sum3_output(c.sum));
					EXPECT_EQ(o.err, "");
					EXPECT_EQ(o.exit_code, 0);
					EXPECT_EQ(input.size() - o.input_left.size(),
					          next_reader_start(input, c.values.size(), source,
					                            read_ahead))
					        << "where the next reader starts";
					EXPECT_TRUE(input.ends_with(o.input_left))
					        << "the next reader gets what the input does not "
					           "end with";
				}
		}
}

struct Program {
	std::string path, name, output_on_no_input;
};

// The rows of a table that this machine cannot run are left out, and the
// test, once its other rows have run, skips with the reasons.
void
skip_for(const std::set<std::string> &lacking)
{
	if (lacking.empty())
		return;
	std::string reasons;
	for (const std::string &reason : lacking)
		reasons += (reasons.empty() ? "" : "; ") + reason;
	GTEST_SKIP() << "rows left out: " << reasons;
}

const std::vector<Program> programs = {
        {sum3, "sum3", sum3_output("0")},
        {minus7, "minus7", minus7_output("-7")},
};

const std::string call_names[call_kinds] = {"read(0)", "write(1)", "close(1)", "lseek(0)"};

// Whether a run under the seccomp filter made at least one call of each
// kind that it hands to the supervisor and every run makes: a kind never
// seen would be a filter that fails none of them.
bool
saw_every_kind(const Outcome &o, const std::string &row)
{
	bool all = true;
	for (std::size_t c = 0; c < call_kinds; ++c)
		if (Call(c) != Call::seek_stdin && o.calls[c] < 1) {
			ADD_FAILURE() << row << ": no " << call_names[c] << " was seen";
			all = false;
		}
	return all;
}

struct Fault {
	std::string name;
	Run how;             // its input the test's where it gives none
	std::string message; // after the program's name and ": "
	// Where given, run through stdbuf(1) with this option.
	std::string stdbuf{};
	// Where given, a second report as true as the first, for a fault whose
	// course the kernel's timing decides.
	std::string or_message{};
};

// A stream that cannot be read or written is reported, once and after all
// the output, and fails the run; but every step is still taken, and the
// output that can be written is the same as ever.
TEST(Programs, FailWithStatus1OnStreamErrors)
{
	const std::vector<Fault> faults = {
	        {"a full disk", {.sink = Sink::dev_full}, "write error: No space left on device"},
	        {"a closed stdout", {.sink = Sink::closed}, "write error: Bad file descriptor"},
	        {"SIGPIPE ignored and the reader gone",
	         {.sink = Sink::reader_gone, .sigpipe_ignored = true},
	         "write error: Broken pipe"},
	        {"a directory for stdin",
	         {.source = Source::directory},
	         "read error: Is a directory"},
	        {"a closed stdin", {.source = Source::closed}, "read error: Bad file descriptor"},
	        {"both streams failing",
	         {.source = Source::directory, .sink = Sink::dev_full},
	         "write error: No space left on device"},
	        {"stdout and stderr on one pipe",
	         {.source = Source::directory, .sink = Sink::pipe_with_stderr},
	         "read error: Is a directory"},
	        // The write that fails is made inside puts, fputs or printf.
	        {"unbuffered stdout on a full disk",
	         {.sink = Sink::dev_full},
	         "write error: No space left on device",
	         "-o0"},
	        {"line-buffered stdout on a full disk",
	         {.sink = Sink::dev_full},
	         "write error: No space left on device",
	         "-oL"},
	        {"the close alone failing",
	         {.input = {{""}}, .inject = Injection{Call::close_stdout, 1, EIO}},
	         "write error: Input/output error"},
	        {"the close alone failing, and stdin",
	         {.source = Source::directory, .inject = Injection{Call::close_stdout, 1, EIO}},
	         "write error: Input/output error"},
	        // What stdin read ahead goes back to the file at the end, here
	        // all of an input that holds no number, and a failed give-back
	        // leaves the next reader too late; a write error is still
	        // reported first.
	        {"the give-back of a file's read-ahead failing",
	         {.input = {{"rest\n"}},
	          .source = Source::file,
	          .inject = Injection{Call::seek_stdin, 1, EIO}},
	         "read error: Input/output error"},
	        {"the give-back of unbuffered stdin's one byte failing",
	         {.input = {{"rest\n"}},
	          .source = Source::file,
	          .inject = Injection{Call::seek_stdin, 1, EIO}},
	         "read error: Input/output error",
	         "-i0"},
	        {"the give-back failing, and a full disk",
	         {.input = {{"rest\n"}},
	          .source = Source::file,
	          .sink = Sink::dev_full,
	          .inject = Injection{Call::seek_stdin, 1, EIO}},
	         "write error: No space left on device"},
	        {"the first write failing at a terminal, the later ones not",
	         {.input = {{"1 2 3\n"}},
	          .source = Source::terminal,
	          .sink = Sink::terminal,
	          .inject = Injection{Call::write_stdout, 1, EIO}},
	         "write error: Input/output error"},
	        // Linux hangs a terminal up in two steps when its other end
	        // closes: a read waiting in between fails with EIO, and the
	        // writes just after it may still go through; a read after both
	        // finds the end of input, and the next write fails.
	        {"a terminal that hangs up before the result",
	         {.input = {{""}},
	          .source = Source::terminal,
	          .sink = Sink::terminal,
	          .hang_up = true},
	         "write error: Input/output error",
	         "",
	         "read error: Input/output error"},
	};
	std::set<std::string> lacking;
	for (const Program &p : programs)
		for (Fault f : faults) {
			SCOPED_TRACE(p.name + ", " + f.name);
			if (const std::string reason = lacking_for(f.how); !reason.empty()) {
				lacking.insert(reason);
				continue;
			}
			if (f.how.input.empty())
				f.how.input = {{"1 2 3"}};
			std::string path = p.path;
			if (!f.stdbuf.empty()) {
#if defined(SANITIZED) || !defined(STDBUF_PATH)
				// AddressSanitizer must be the first library
				// loaded; a cross build has no stdbuf whose
				// preloaded library is of its architecture.
				continue;
#else
				path = STDBUF_PATH;
				f.how.args = {f.stdbuf, p.path};
#endif
			}
			const Outcome o = run(path, f.how);
			if (f.how.inject)
				saw_every_kind(o, p.name + ", " + f.name);
			const std::string message = p.name + ": " + f.message + "\n";
			const bool other_report = !f.or_message.empty() &&
			                          o.err == p.name + ": " + f.or_message + "\n";
			EXPECT_EQ(o.exit_code, 1);
			if (f.how.sink == Sink::pipe_with_stderr) {
				EXPECT_PRED_FORMAT2(same_bytes, o.out,
				                    p.output_on_no_input + message);
			} else if (!other_report) {
				EXPECT_EQ(o.err, message);
			}
			if (f.how.sink == Sink::pipe) {
				EXPECT_PRED_FORMAT2(same_bytes, o.out, p.output_on_no_input);
			}
		}
	skip_for(lacking);
}

// Standard output a file that may grow only so far: whatever the write that
// first fails, even the result text at the very end, the run fails, and the
// file holds what fitted.
TEST(Programs, ReportAWritePastTheSizeLimit)
{
	struct Limited {
		std::string path, name, output;
		std::vector<long> limits; // none at all, within a prompt, just the prompts
	};
	const std::vector<Limited> cases = {
	        {sum3, "sum3", sum3_output("6"), {0, 30, 58}},
	        {minus7, "minus7", minus7_output("-6"), {0, 10, 19}},
	};
	for (const Limited &c : cases)
		for (const long limit : c.limits) {
			SCOPED_TRACE(c.name + " limited to " + std::to_string(limit) + " bytes");
			const Outcome o = run(c.path, {.input = {{"1 2 3"}},
			                               .sink = Sink::file,
			                               .file_size_limit = limit});
			EXPECT_EQ(o.exit_code, 1);
			EXPECT_EQ(o.err, c.name + ": write error: File too large\n");
			EXPECT_PRED_FORMAT2(same_bytes, o.out,
			                    c.output.substr(0, static_cast<std::size_t>(limit)));
		}
}

// A write that fails once, a full non-blocking pipe, and works again once
// the pipe is drained: the output was not all delivered, so the run fails.
TEST(Programs, ReportAWriteErrorThatCleared)
{
	const std::string lost = "write error: Resource temporarily unavailable\n";
	const Outcome s = run(sum3, {.input = {{"1 2 3"}}, .sink = Sink::full_then_drained});
	EXPECT_EQ(s.exit_code, 1);
	EXPECT_EQ(s.err, "sum3: " + lost);
	EXPECT_PRED_FORMAT2(same_bytes, s.out,
	                    texts::sum3_prompts[1] + texts::sum3_prompts[2] +
	                            texts::sum3_result("6"));

	const Outcome m = run(minus7, {.input = {{"1"}}, .sink = Sink::full_then_drained});
	EXPECT_EQ(m.exit_code, 1);
	EXPECT_EQ(m.err, "minus7: " + lost);
	EXPECT_PRED_FORMAT2(same_bytes, m.out, texts::minus7_result("-6"));
}

// The reason given is the first failure's, kept when it happened, though
// the writes after it fail for another reason.
TEST(Programs, GiveTheFirstFailuresReason)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const Outcome o = run(p.path, {.input = {{"1 2 3"}},
		                               .sink = Sink::full_then_reader_gone,
		                               .sigpipe_ignored = true});
		EXPECT_EQ(o.exit_code, 1);
		EXPECT_EQ(o.err, p.name + ": write error: Resource temporarily unavailable\n");
	}
}

// One row of the per-call table: the calls a program makes from one kind
// of input, counted, then each failed in turn with each errno.
void
expect_each_call_reported(const Program &p, const std::string &buffering, Source source, Sink sink,
                          const std::string &row, std::set<std::string> &lacking)
{
	const std::string messages[call_kinds] = {
	        "read error: ", "write error: ", "write error: ", "read error: "};
	::Run how = {.input = {{"0\n0\n0\n"}},
	             .source = source,
	             .sink = sink,
	             .sigpipe_ignored = true,
	             .inject = Injection{}};
	if (const std::string reason = lacking_for(how); !reason.empty()) {
		lacking.insert(reason);
		return;
	}
	std::string path = p.path;
#ifdef STDBUF_PATH
	if (!buffering.empty()) {
		path = STDBUF_PATH;
		how.args = {buffering, p.path};
	}
#endif
	const Outcome traced = run(path, how);
	ASSERT_EQ(traced.exit_code, 0) << row;
	ASSERT_EQ(traced.err, "") << row;
	if (!saw_every_kind(traced, row))
		return;
	ASSERT_EQ(traced.calls[std::size_t(Call::close_stdout)], 1) << row;
	for (std::size_t c = 0; c < call_kinds; ++c) {
		// Where the program's lseek(0) finds a pipe or a terminal, glibc
		// tries again at exit, after the report, where nothing can be
		// seen: only the program's own is failed.
		const int calls = Call(c) == Call::seek_stdin ? std::min(traced.calls[c], 1)
		                                              : traced.calls[c];
		for (int nth = 1; nth <= calls; ++nth)
			for (const int error : {EIO, ENOSPC, EAGAIN, EPIPE}) {
				SCOPED_TRACE(row + ", " + call_names[c] + " number " +
				             std::to_string(nth) + " failing with " +
				             strerrorname_np(error));
				how.inject = Injection{Call(c), nth, error};
				const Outcome o = run(path, how);
				std::string out = traced.out;
				if (Call(c) == Call::write_stdout) {
					std::size_t at = 0;
					for (int i = 1; i < nth; ++i)
						at += traced.write_sizes[std::size_t(i - 1)];
					out.erase(at, traced.write_sizes[std::size_t(nth - 1)]);
					// Unbuffered, puts writes its line end on its
					// own, and not at all once the text has failed.
					if (buffering == "-o0" && o.out != out &&
					    out.compare(at, 1, "\n") == 0)
						out.erase(at, 1);
				}
				EXPECT_EQ(o.exit_code, 1);
				EXPECT_EQ(o.err, p.name + ": " + messages[c] +
				                         std::strerror(error) + "\n");
				EXPECT_PRED_FORMAT2(same_bytes, o.out, out);
			}
	}
}

// Every read(0), write(1), close(1) and lseek(0) that a program makes,
// failed one at a time with each errno, from a pipe, a file and a terminal, with standard
// output as the C library buffers it and unbuffered and line-buffered too.
// The calls are counted first, in a run that fails none, so the table
// follows the code; a kind of call that was never seen would be a filter
// that failed nothing.  A failed write loses its own bytes and no others; a
// failed read leaves the input for the next, and with zeros for replies the
// values read are the same; a failed lseek, the give-back of what was read
// ahead, loses no output.
TEST(Programs, ReportEachFailedCallsReason)
{
	struct Kind {
		std::string name;
		Source source;
		Sink sink;
	};
	const std::vector<Kind> kinds = {
	        {"a pipe", Source::pipe, Sink::pipe},
	        {"a file", Source::file, Sink::pipe},
	        {"a terminal", Source::terminal, Sink::terminal},
	};
	std::vector<std::string> bufferings = {""};
#if !defined(SANITIZED) && defined(STDBUF_PATH)
	// As in the stream failures' table, neither the sanitizers' build nor
	// a cross build can run the programs under stdbuf.
	bufferings.insert(bufferings.end(), {"-o0", "-oL"});
#endif
	std::set<std::string> lacking;
	for (const Program &p : programs)
		for (const std::string &buffering : bufferings)
			for (const Kind &k : kinds) {
				const std::string row =
				        p.name + " from " + k.name +
				        (buffering.empty() ? "" : ", stdbuf " + buffering);
				expect_each_call_reported(p, buffering, k.source, k.sink, row,
				                          lacking);
			}
	skip_for(lacking);
}

// Where a write fails and then the close fails too, the write's reason is
// the one given, whether the write was the last or an earlier one: the
// first failure is what went wrong.
TEST(Programs, NameTheWriteWhenCloseFailsToo)
{
	std::set<std::string> lacking;
	for (const Program &p : programs) {
		::Run how = {.input = {{"1 2 3"}}, .inject = Injection{}};
		if (const std::string reason = lacking_for(how); !reason.empty()) {
			lacking.insert(reason);
			continue;
		}
		const Outcome counted = run(p.path, how);
		if (!saw_every_kind(counted, p.name))
			continue;
		const int writes = counted.calls[std::size_t(Call::write_stdout)];
		ASSERT_GE(writes, 2) << p.name;
		for (const int nth : {1, writes}) {
			SCOPED_TRACE(p.name + ", write(1) number " + std::to_string(nth) + " of " +
			             std::to_string(writes));
			how.inject = Injection{Call::write_stdout, nth, ENOSPC, EIO};
			const Outcome o = run(p.path, how);
			EXPECT_EQ(o.exit_code, 1);
			EXPECT_EQ(o.err, p.name + ": write error: No space left on device\n");
			// The report would be the same with the close let through.
			EXPECT_EQ(o.failed_calls[std::size_t(Call::write_stdout)], 1);
			EXPECT_EQ(o.failed_calls[std::size_t(Call::close_stdout)], 1)
			        << "the close was not failed";
		}
	}
	skip_for(lacking);
}

// As every filter does, a program whose reader is gone dies of SIGPIPE,
// unless whoever started it ignores that signal.
TEST(Programs, DieOfSigpipeWhenTheReaderGoes)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const Outcome o = run(p.path, {.input = {{"1 2 3"}}, .sink = Sink::reader_gone});
		EXPECT_EQ(o.exit_code, 128 + SIGPIPE);
		EXPECT_EQ(o.err, "");
	}
}

// So too a write past the file size limit, unless SIGXFSZ is ignored, when
// it fails with "File too large".
TEST(Programs, DieOfSigxfszAtAFileSizeLimit)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const Outcome o = run(p.path, {.input = {{"1 2 3"}},
		                               .sink = Sink::file,
		                               .file_size_limit = 0,
		                               .sigxfsz_ignored = false});
		EXPECT_EQ(o.exit_code, 128 + SIGXFSZ);
		EXPECT_EQ(o.err, "");
		EXPECT_PRED_FORMAT2(same_bytes, o.out, "");
	}
}

// However long a reply, the programs keep only the value read so far.
TEST(Programs, ReadDigitsInConstantMemory)
{
#ifdef SANITIZED
	GTEST_SKIP() << "the sanitizers' shadow memory hides the programs' own";
#endif
	constexpr long limit_kib = 4L * 1024;
	// A test process four times the limit: a peak that counted the pages
	// of whoever started the program would show it.
	const std::vector<char> ballast(4 * limit_kib * 1024, 1);
	ASSERT_EQ(ballast.back(), 1);
	const std::vector<Piece> reply = {{"-"}, {"9", 100'000'000}, {" 5 6"}};

	const Outcome m = run(minus7, {.input = reply});
	EXPECT_PRED_FORMAT2(same_bytes, m.out, minus7_output("2147483641"));
	EXPECT_LT(m.max_rss_kib, limit_kib);

	const Outcome s = run(sum3, {.input = reply});
	EXPECT_PRED_FORMAT2(same_bytes, s.out, sum3_output("-2147483637"));
	EXPECT_LT(s.max_rss_kib, limit_kib);
}

// White space is skipped a buffer at a time, whatever its length.
TEST(Programs, SlowSkipAGibibyteOfWhiteSpace)
{
	const std::vector<Piece> reply = {{" \n", std::size_t{1} << 29}, {"\t", 2}, {"5 6 7"}};
	const Outcome s = run(sum3, {.input = reply});
	EXPECT_PRED_FORMAT2(same_bytes, s.out, sum3_output("18"));
	EXPECT_EQ(s.exit_code, 0);
}

} // namespace
