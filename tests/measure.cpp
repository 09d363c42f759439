// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// measure PROGRAM [ARG...]: runs PROGRAM on this process's standard streams
// and reports on descriptor 3 first its process ID, then how it ended: its
// wait status, its peak resident set in KiB, its wall time in nanoseconds
// and the number of write calls it made.
//
// The peak that wait4 gives counts the pages that the child shared with its
// parent when it was forked.  This launcher is small and started fresh, so
// the peak is the program's own, whatever the size of whoever runs it.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int report_fd = 3;

long long
now_ns()
{
	timespec t{};
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// The write calls that process pid has made, or -1 where /proc does not
// tell.
long long
write_calls(pid_t pid)
{
	char path[64];
	snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
	FILE *io = fopen(path, "re");
	if (io == nullptr)
		return -1;
	long long writes = -1;
	char line[128];
	while (fgets(line, sizeof line, io) != nullptr)
		if (sscanf(line, "syscw: %lld", &writes) == 1)
			break;
	fclose(io);
	return writes;
}

} // namespace

int
main(int argc, char *argv[])
{
	if (argc < 2 || fcntl(report_fd, F_SETFD, FD_CLOEXEC) == -1) {
		fputs("usage: measure program [arg...], with a report on descriptor 3\n", stderr);
		return 2;
	}
	const long long start = now_ns();
	const pid_t pid = fork();
	if (pid < 0) {
		perror("measure: fork");
		return 1;
	}
	if (pid == 0) {
		execv(argv[1], argv + 1);
		_exit(127);
	}
	dprintf(report_fd, "%d\n", pid);

	// The write calls are counted in /proc, which shows them only while
	// the process is there: it is waited for, and left a zombie, first.
	siginfo_t exited{};
	if (waitid(P_PID, static_cast<id_t>(pid), &exited, WEXITED | WNOWAIT) != 0) {
		perror("measure: waitid");
		return 1;
	}
	const long long wall_ns = now_ns() - start;
	const long long writes = write_calls(pid);
	int status = 0;
	rusage usage{};
	if (wait4(pid, &status, 0, &usage) != pid) {
		perror("measure: wait4");
		return 1;
	}
	dprintf(report_fd, "%d %ld %lld %lld\n", status, usage.ru_maxrss, wall_ns, writes);
	return 0;
}
