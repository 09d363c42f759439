// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "exchange.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

#include "files.h"

using namespace std::string_literals;

namespace {

// A prompt that is shown comes at once; a minute is for the slowest runs,
// under an emulator and the sanitizers.
constexpr int prompt_patience_ms = 10 * 1000;
constexpr int patience_ms = 60 * 1000;

// Text as a C string literal shows it, so that line ends and carriage
// returns can be told apart in a message.
std::string
quoted(std::string_view text)
{
	std::string q = "\"";
	for (const char c : text)
		if (c == '\n')
			q += "\\n";
		else if (c == '\r')
			q += "\\r";
		else if (c == '"' || c == '\\')
			q += "\\"s + c;
		else if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') {
			char hex[8];
			snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
			q += hex;
		} else
			q += c;
	return q + "\"";
}

// Writes what the pipe takes of the input; at the end of the input, or
// once the program has closed its end, closes the writer.
void
feed_some(Feed &feed, Fd &writer)
{
	const std::string_view p = feed.pending();
	const ssize_t n = p.empty() ? 0 : write(writer.get(), p.data(), p.size());
	if (n > 0)
		feed.take(static_cast<std::size_t>(n));
	else if (p.empty() || errno == EPIPE)
		writer.reset();
	else
		check_call(errno == EAGAIN, "write to stdin");
}

// Where nothing came within the patience: kills the program and says what
// it was waited for.
[[noreturn]] void
give_up_waiting(pid_t pid, const Typist &typist, const std::string &out)
{
	kill(pid, SIGKILL);
	if (!typist.done())
		throw std::runtime_error("no prompt " + quoted(typist.awaited()) + " came within " +
		                         std::to_string(prompt_patience_ms / 1000) +
		                         " seconds; the output was " + quoted(out));
	throw std::runtime_error("the program made no progress for a minute");
}

// Where the output cannot become the prompt awaited: kills the program and
// says what came instead.
[[noreturn]] void
give_up_on_wrong(pid_t pid, const Typist &typist, const std::string &wrong)
{
	kill(pid, SIGKILL);
	std::string message = "the output cannot become the prompt awaited\n";
	message += "  awaited: " + quoted(typist.awaited()) + "\n";
	message += "  written: " + quoted(wrong);
	throw std::runtime_error(message);
}

} // namespace

void
exchange(pid_t pid, Feed &feed, Fd &writer, Typist &typist, Fd &out, Fd &err, Injector *injector,
         Outcome &outcome)
{
	bool supervising = injector != nullptr;
	while (out || err) {
		pollfd fds[4] = {{writer.get(), POLLOUT, 0},
		                 {out.get(), POLLIN, 0},
		                 {err.get(), POLLIN, 0},
		                 {supervising ? injector->fd() : -1, POLLIN, 0}};
		const int ready = poll(fds, 4, typist.done() ? patience_ms : prompt_patience_ms);
		if (ready < 0 && errno == EINTR)
			continue;
		check_call(ready >= 0, "poll");
		if (ready == 0)
			give_up_waiting(pid, typist, outcome.out);
		if (fds[0].revents != 0)
			feed_some(feed, writer);
		if (fds[1].revents != 0 && !drain(out.get(), outcome.out))
			out.reset();
		typist.answer(outcome.out);
		if (const std::optional<std::string> &wrong = typist.wrong())
			give_up_on_wrong(pid, typist, *wrong);
		if (fds[2].revents != 0 && !drain(err.get(), outcome.err))
			err.reset();
		// Once no process is left under the filter, it only hangs up.
		if ((fds[3].revents & POLLIN) != 0)
			injector->answer();
		else if (fds[3].revents != 0)
			supervising = false;
	}
}
