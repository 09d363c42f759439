// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "waiting.h"

#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "fd.h"
#include "files.h"
#include "launcher.h"
#include "process.h"

namespace {

// Whether the process's command line begins with the words given.
bool
started_as(pid_t pid, const std::vector<std::string> &words)
{
	std::string expected;
	for (const std::string &w : words)
		expected += w + '\0';
	const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
	const Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
	check_call(bool(fd), "open /proc/PID/cmdline");
	std::string cmdline;
	while (cmdline.size() < expected.size() && drain(fd.get(), cmdline))
		;
	return cmdline.compare(0, expected.size(), expected) == 0;
}

// Whether the process sleeps in a read, of a pipe (pipe_read) or of a
// terminal (wait_woken), as the kernel's wait channel names it: under an
// emulator it also sleeps before the program it runs has written or read
// anything, in a futex while qemu-user starts its threads.
bool
sleeps_in_read(pid_t pid)
{
	const std::string path = "/proc/" + std::to_string(pid) + "/wchan";
	const Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
	std::string wchan;
	while (fd && drain(fd.get(), wchan))
		;
	return wchan.find("read") != std::string::npos || wchan == "wait_woken";
}

} // namespace

void
wait_until_waiting(pid_t pid, const std::string &program)
{
	const std::vector<std::string> words = command_line(program);
	const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
	for (int tries = 0; tries < 60 * 1000; ++tries) {
		char buf[512];
		const Fd fd(open(stat.c_str(), O_RDONLY | O_CLOEXEC));
		check_call(bool(fd), "open /proc/PID/stat");
		const ssize_t n = read(fd.get(), buf, sizeof buf - 1);
		check_call(n > 0, "read /proc/PID/stat");
		// "pid (comm) state ..."; comm may hold spaces and parentheses.
		const std::string_view line(buf, static_cast<std::size_t>(n));
		const std::size_t close_paren = line.rfind(')');
		if (line.substr(close_paren + 2, 1) == "S" && started_as(pid, words) &&
		    sleeps_in_read(pid))
			return;
		const timespec millisecond = {0, 1'000'000};
		nanosleep(&millisecond, nullptr);
	}
	throw std::runtime_error("the program did not come to wait for input");
}
