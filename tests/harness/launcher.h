// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Starts a program through the measuring launcher, measure.cpp, which
// reports on descriptor 3 first the program's process ID, then how it ended.
#ifndef LAUNCHER_H
#define LAUNCHER_H

#include <array>
#include <string>
#include <sys/types.h>
#include <vector>

#include "fd.h"
#include "files.h"
#include "process.h"

// The launcher's path, spelt in measure_path.cpp alone, a file of its own
// outside the harness's unit, so that the rest compiles to the same bytes
// in a clone elsewhere, which the cross check's compiler cache keeps once.
extern const char measure_path[];

// The words that start program with args: the program's own path first,
// or, where the tests are built for another architecture, the emulator's
// words and then the program's.
std::vector<std::string> command_line(const std::string &program,
                                      const std::vector<std::string> &args = {});

// How the program ended, as the launcher saw it.
struct Report {
	int status = 0; // the wait status
	long max_rss_kib = 0;
	long long wall_ns = 0;
	long long write_calls = -1;
};

class Launcher {
public:
	// Starts program with streams as its standard ones; with an injection
	// (injector not -1), the filter goes in last and its listener back over
	// injector.
	Launcher(const std::string &program, const Run &how, const std::array<int, 3> &streams,
	         int injector);
	Launcher(const Launcher &) = delete;
	Launcher &operator=(const Launcher &) = delete;
	// Where a run fails part-way, the launcher is told to end, and waited
	// for: on SIGTERM it kills all the program started, which killing the
	// launcher itself would leave running.
	~Launcher();

	// The program's process ID, the report's first line.
	pid_t program_pid() const;
	// The report's last line, once the program has ended; then waits for
	// the launcher, and throws with err, what it said, where it failed.
	Report report(const std::string &err);

private:
	Pipe report_;
	Child child_;
	pid_t pid_ = -1; // the launcher's, until it has reported
};

#endif
