// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// A run: the program's standard streams made as the run says, the program
// started through the launcher, the exchange with it until it ends, and
// what it did collected.
#include "process.h"

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "exchange.h"
#include "fd.h"
#include "feed.h"
#include "files.h"
#include "inject.h"
#include "launcher.h"
#include "streams.h"
#include "typist.h"
#include "waiting.h"

namespace {

// Opens /dev/null on any standard descriptor that is closed, as CI may
// start the tests with one, so that a pipe made later cannot take its
// number and be lost in a child's dup2.
void
ensure_standard_fds_open()
{
	for (int fd = 0; fd <= 2; ++fd)
		if (fcntl(fd, F_GETFD) == -1)
			check_call(open("/dev/null", O_RDWR) == fd, "open /dev/null");
}

// The socket over which the child sends back the filter's listener; none
// without an injection.
SocketPair
listener_socket(const Run &how)
{
	return how.inject ? make_socket_pair() : SocketPair();
}

// What stays open here to tell afterwards where the child left it: a file
// or filled pipe on standard input, and a file for standard output.
struct Kept {
	Fd input;
	Fd output;
};

// Closes here the child's ends of its streams but those kept, so that the
// child's closing them is seen.
Kept
close_childs_ends(const Run &how, Streams &s)
{
	Kept kept;
	if (how.source == Source::file || how.source == Source::filled_pipe)
		kept.input = std::move(s.in.fd);
	if (how.sink == Sink::file)
		kept.output = std::move(s.out.fd);
	s.in.fd.reset();
	s.out.fd.reset();
	s.err.writer.reset();
	return kept;
}

// The supervisor of the injected failure, with the listener the child sent.
std::optional<Injector>
supervisor(const Run &how, const SocketPair &socket)
{
	std::optional<Injector> injector;
	if (how.inject)
		injector.emplace(receive_listener(socket.ours.get()), *how.inject);
	return injector;
}

// The full pipe on standard output is drained, or its reader closed, once
// the program waits for input, so that only its first write meets it full.
void
empty_full_pipe_when_waiting(const Run &how, pid_t pid, const std::string &program, Streams &s)
{
	if (how.sink != Sink::full_then_drained && how.sink != Sink::full_then_reader_gone)
		return;
	wait_until_waiting(pid, program);
	if (how.sink == Sink::full_then_drained)
		discard(s.out.reader.get(), s.out.filled);
	else
		s.out.reader.reset();
}

// The terminal's master side is closed, where the terminal is standard
// output too as its reader, once the program waits for input.
void
hang_up_when_waiting(const Run &how, pid_t pid, const std::string &program, Streams &s)
{
	if (!how.hang_up)
		return;
	wait_until_waiting(pid, program);
	(how.sink == Sink::terminal ? s.out.reader : s.in.master).reset();
}

// Where the terminal is standard output too, the replies' prompts come
// after the echo of what was typed, and its reader is the keyboard.
Typist
typist_for(const Run &how, const Streams &s)
{
	const bool echoed = how.sink == Sink::terminal;
	return Typist(how.replies, echoed ? s.out.reader.get() : s.in.master.get(), echoed,
	              typed_ahead(how));
}

void
record_report(const Report &report, Outcome &outcome)
{
	outcome.exit_code = exit_code_of(report.status);
	outcome.max_rss_kib = report.max_rss_kib;
	outcome.wall_seconds = static_cast<double>(report.wall_ns) / 1e9;
	outcome.write_calls = report.write_calls;
}

// Where the program left a file on standard input, what a following reader
// of it would read, and what the program wrote to a file.
void
record_kept(const Run &how, const Kept &kept, Outcome &outcome)
{
	if (how.source == Source::file)
		outcome.input_offset = lseek(kept.input.get(), 0, SEEK_CUR);
	if (kept.input)
		while (drain(kept.input.get(), outcome.input_left))
			;
	if (kept.output)
		outcome.out = contents(kept.output.get());
}

void
record_calls(const std::optional<Injector> &injector, Outcome &outcome)
{
	if (!injector)
		return;
	outcome.calls = injector->calls;
	outcome.write_sizes = injector->write_sizes;
	outcome.failed_calls = injector->failed;
}

} // namespace

Outcome
run(const std::string &program, const Run &how)
{
	ensure_standard_fds_open();
	// A child that stops reading must not kill the test with SIGPIPE.
	signal(SIGPIPE, SIG_IGN);

	Streams streams = child_streams(how);
	SocketPair socket = listener_socket(how);
	Launcher launcher(program, how, streams.childs(), socket.theirs.get());
	socket.theirs.reset();
	const Kept kept = close_childs_ends(how, streams);
	std::optional<Injector> injector = supervisor(how, socket);

	const pid_t pid = launcher.program_pid();
	if (injector)
		injector->watch(pid);
	empty_full_pipe_when_waiting(how, pid, program, streams);
	hang_up_when_waiting(how, pid, program, streams);

	Outcome outcome;
	Feed feed(how.input);
	Typist typist = typist_for(how, streams);
	exchange(pid, feed, streams.in.writer, typist, streams.out.reader, streams.err.reader,
	         injector ? &*injector : nullptr, outcome);
	streams.in.writer.reset();

	record_report(launcher.report(outcome.err), outcome);
	record_kept(how, kept, outcome);
	record_calls(injector, outcome);
	return outcome;
}
