// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// What this machine lacks for a run, each asked of the system once.
#include <cerrno>
#include <cstring>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fd.h"
#include "files.h"
#include "inject.h"
#include "process.h"

using namespace std::string_literals;

std::string
lacking_pseudo_terminals()
{
	static const std::string lacking = [] {
		int master = -1;
		int slave = -1;
		if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
			close(master);
			close(slave);
			return std::string();
		}
		// No /dev/ptmx, or no devpts mounted beside it.
		if (errno == ENODEV || errno == ENOENT || errno == ENXIO)
			return "this machine has no pseudo-terminals (openpty: "s +
			       std::strerror(errno) + ")";
		return std::string();
	}();
	return lacking;
}

std::string
lacking_seccomp_notification()
{
	static const std::string lacking = [] {
		SocketPair socket = make_socket_pair();
		// A child of its own takes the filter, which no process loses.
		const pid_t pid = fork();
		check_call(pid >= 0, "fork");
		if (pid == 0)
			_exit(install_filter(socket.theirs.get()) ? 0 : errno);
		socket.theirs.reset();
		Child child(pid);
		const int status = child.wait();
		check_call(status != -1, "waitpid");
		if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
			return std::string();
		return "this machine has no seccomp user notification (seccomp: "s +
		       std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : 0) + ")";
	}();
	return lacking;
}

std::string
lacking_for(const Run &how)
{
	if (how.source == Source::terminal || how.sink == Sink::terminal) {
		std::string lacking = lacking_pseudo_terminals();
		if (!lacking.empty())
			return lacking;
	}
	return how.inject ? lacking_seccomp_notification() : std::string();
}
