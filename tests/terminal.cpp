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
	pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
	check_call(pid_ >= 0, "forkpty");
	if (pid_ == 0) {
		signal(SIGPIPE, SIG_DFL);
		if (output == Output::pipe)
			dup2(fds[1], 1);
		execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	fcntl(master_, F_SETFD, FD_CLOEXEC);
	if (output == Output::pipe) {
		close(fds[1]);
		pipe_ = fds[0];
	}
}

Terminal::~Terminal()
{
	if (pid_ > 0) {
		kill(pid_, SIGKILL);
		waitpid(pid_, nullptr, 0);
	}
	if (pipe_ >= 0)
		close(pipe_);
	close(master_);
}

// Reads once from where the output goes; false at its end or on time-out.
// With the output on a pipe, the echo on the terminal is left unread: the
// few lines that these sessions type fit its buffer.
bool
Terminal::read_some(int timeout_ms)
{
	const int from = pipe_ >= 0 ? pipe_ : master_;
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
	check_call(write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()),
	           "write to terminal");
}

int
Terminal::finish()
{
	while (read_some(patience_ms))
		;
	int status = 0;
	check_call(waitpid(pid_, &status, 0) == pid_, "waitpid");
	pid_ = -1;
	return exit_code_of(status);
}
