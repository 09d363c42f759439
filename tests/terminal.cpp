// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "terminal.h"

#include "process.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int patience_ms = 10 * 1000;

} // namespace

Terminal::Terminal(const std::string &program, Output output)
{
	ensure_standard_fds_open();
	int fds[2] = {-1, -1};
	if (output == Output::pipe)
		check_call(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
	pipe_ = Fd(fds[0]);
	const Fd writer(fds[1]);
	const std::vector<std::string> words = command_line(program);
	const std::vector<char *> argv = exec_args(words);
	int master = -1;
	const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
	check_call(pid >= 0, "forkpty");
	if (pid == 0) {
		signal(SIGPIPE, SIG_DFL);
		if (output == Output::pipe)
			dup2(writer.get(), 1);
		execv(argv[0], argv.data());
		_exit(127);
	}
	master_ = Fd(master);
	child_ = Child(pid);
	fcntl(master, F_SETFD, FD_CLOEXEC);
}

// Reads once from where the output goes; false at its end or on time-out.
// With the output on a pipe, the echo on the terminal is left unread: the
// few lines that these sessions type fit its buffer.
bool
Terminal::read_some(int timeout_ms)
{
	const int from = pipe_ ? pipe_.get() : master_.get();
	pollfd fds = {from, POLLIN, 0};
	const int ready = poll(&fds, 1, timeout_ms);
	check_call(ready >= 0, "poll");
	if (ready == 0)
		return false;
	char buf[4096];
	const ssize_t n = read(from, buf, sizeof buf);
	// At the terminal's master side the end of output is EIO, once the
	// program has exited and closed its side.
	if (n <= 0)
		return false;
	output_.append(buf, static_cast<std::size_t>(n));
	return true;
}

bool
Terminal::wait_for(std::string_view text)
{
	for (;;) {
		const std::size_t at = output_.find(text, seen_);
		if (at != std::string::npos) {
			seen_ = at + text.size();
			return true;
		}
		if (!read_some(patience_ms))
			return false;
	}
}

void
Terminal::type(std::string_view keys) const
{
	check_call(write(master_.get(), keys.data(), keys.size()) ==
	                   static_cast<ssize_t>(keys.size()),
	           "write to terminal");
}

int
Terminal::finish()
{
	while (read_some(patience_ms))
		;
	const int status = child_.wait();
	check_call(status != -1, "waitpid");
	return exit_code_of(status);
}
