// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Makes one system call of a program fail, and lets every other through.
//
// The program's read(0), write(1), close(1) and lseek(0) are stopped by a seccomp
// filter that hands each to a supervisor here (seccomp's user notification,
// Linux 5.0 and later): the chosen one is answered with an error without
// being made, the others are made as they were asked.  A preloaded library
// cannot do this, since glibc's stdio calls its own write rather than the
// exported one, and the supervisor needs no ptrace.
#ifndef INJECT_H
#define INJECT_H

#include <array>
#include <cstddef>
#include <sys/types.h>
#include <vector>

#include "fd.h"

// Every run makes the first three; lseek(0) only where standard input had
// bytes read ahead to give back at the end.
enum class Call { read_stdin, write_stdout, close_stdout, seek_stdin };
inline constexpr std::size_t call_kinds = 4;

struct Injection {
	Call call = Call::write_stdout;
	int nth = 0;   // which call of that kind fails, from 1; 0 to fail none
	int error = 0; // the errno it fails with
	// Where not 0, close(1) fails too, with this errno: a run in which two
	// calls fail.
	int close_error = 0;
};

// In a child about to exec: installs the filter, the last thing before the
// exec since it stops this process's own calls too, and sends the
// supervisor's end over socket.  Returns false, errno set, where it could
// not.
bool install_filter(int socket);

// The supervisor's end, as the child sent it over socket.
Fd receive_listener(int socket);

class Injector {
public:
	Injector(Fd listener, const Injection &injection);

	// Only pid's calls are counted and failed; its parent, the launcher,
	// makes none of them but is under the filter too.
	void watch(pid_t pid)
	{
		pid_ = pid;
	}
	int fd() const
	{
		return listener_.get();
	}
	// Answers the call that the filter has stopped.
	void answer();

	// How many calls of each kind the program made, in Call's order.
	std::array<int, call_kinds> calls{};
	// How many of each kind were answered with an error.
	std::array<int, call_kinds> failed{};
	// The size that each write(1) asked for, in order.
	std::vector<std::size_t> write_sizes;

private:
	Fd listener_;
	Injection injection_;
	pid_t pid_ = -1;
};

#endif
