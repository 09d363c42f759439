// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// measure PROGRAM [ARG...]: runs PROGRAM on this process's standard streams
// and reports on descriptor 3 first its process ID, then how it ended: its
// wait status, its peak resident set in KiB, its wall time in nanoseconds
// and the number of write calls it made.
//
// The peak is the kernel's high-water mark of the program's own memory
// (VmHWM), read as it exits: the launcher traces it, to be stopped there
// and nowhere else.  Where tracing cannot be had (qemu's user mode has
// none, and the sanitizers' build leaves it to LeakSanitizer), the peak is
// wait4's, which also counts this launcher's pages before the exec and
// sums the kernel's per-CPU counts only roughly.
//
// The launcher ends with the process that started it, and takes along all
// that its program started.  ctest kills a test that runs out its time with
// SIGKILL, which the test cannot catch: its launcher gets SIGTERM as the
// test goes, asked for with a parent-death signal.  The launcher is a
// subreaper, so that whatever below it loses its parent is handed to it
// rather than to init: on SIGTERM it kills its children, and then the
// orphans that come to it, until none is left.  A process group alone
// would not do: a nested ctest or shell may make groups of its own.  Where
// the launcher cannot be a subreaper (qemu-user before version 8 refuses
// the call), the program is put in a group of its own, which is killed as
// one.
//
// The same is done when the program ends of itself, before the report: a
// program may end just as its test does, on the hang-up of a terminal
// whose other side the test held, and a launcher that went then without
// its signal would leave the orphans that came to it running under init.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int report_fd = 3;

// Where this process's children are listed, made before any signal can
// come: the handler that reads it may call only what is safe in one.
char children_path[64];

// Kills each child listed in children_path; false where the list cannot
// be read.
bool
kill_children()
{
	const int fd = open(children_path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	char buf[256];
	pid_t pid = 0;
	for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
		for (ssize_t i = 0; i < n; ++i)
			if (buf[i] >= '0' && buf[i] <= '9') {
				pid = pid * 10 + (buf[i] - '0');
			} else if (pid > 0) {
				kill(pid, SIGKILL);
				pid = 0;
			}
	if (pid > 0)
		kill(pid, SIGKILL);
	close(fd);
	return true;
}

// The program, once started, and whether it leads a process group of its
// own; volatile, for the handler below.
volatile pid_t program = -1;
volatile bool own_group = false;

// Kills all below this process.  Each child reaped has handed its own
// children to this one before it could be reaped, so the list read next
// holds them.  The traced program stops on its way out, even when killed,
// until its tracer lets it go: it is let go wherever it has stopped.
void
kill_all()
{
	if (program > 0 && own_group)
		kill(-program, SIGKILL);
	if (program > 0)
		ptrace(PTRACE_DETACH, program, nullptr, 0);
	while (kill_children()) {
		int status = 0;
		const pid_t pid = waitpid(-1, &status, 0);
		if (pid == -1 && errno == ECHILD)
			break;
		if (pid > 0 && WIFSTOPPED(status))
			ptrace(PTRACE_DETACH, pid, nullptr, 0);
	}
}

[[noreturn]] void
end_all(int sig)
{
	kill_all();
	_exit(128 + sig);
}

struct Ending {
	int status = 0;
	long peak_kib = -1;
	long long writes = -1;
};

long long
now_ns()
{
	timespec t{};
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// The number after field in /proc/PID/NAME, or -1 where /proc does not
// tell.
long long
proc_number(pid_t pid, const char *name, const char *field)
{
	char path[64];
	snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), name);
	FILE *in = fopen(path, "re");
	if (in == nullptr)
		return -1;
	const size_t length = strlen(field);
	long long value = -1;
	char line[256];
	while (fgets(line, sizeof line, in) != nullptr)
		if (strncmp(line, field, length) == 0 && sscanf(line + length, "%lld", &value) == 1)
			break;
	fclose(in);
	return value;
}

// Follows a traced program, which has stopped itself before its exec, to
// its end, passing on every signal it gets; the facts are read at the stop
// the kernel makes as it exits, while its memory is still there.
bool
follow_traced(pid_t pid, Ending &ending)
{
	int status = 0;
	if (waitpid(pid, &status, 0) != pid ||
	    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
	           PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0 ||
	    ptrace(PTRACE_CONT, pid, nullptr, 0) != 0)
		return false;
	for (;;) {
		if (waitpid(pid, &status, 0) != pid)
			return false;
		if (WIFEXITED(status) || WIFSIGNALED(status)) {
			ending.status = status;
			return true;
		}
		const int event = status >> 16;
		if (event == PTRACE_EVENT_EXIT) {
			ending.peak_kib = static_cast<long>(proc_number(pid, "status", "VmHWM:"));
			ending.writes = proc_number(pid, "io", "syscw:");
		}
		const int signal = event == 0 ? WSTOPSIG(status) : 0;
		if (ptrace(PTRACE_CONT, pid, nullptr, signal) != 0)
			return false;
	}
}

// Waits for an untraced program: its write calls are in /proc only while
// it is there, so it is left a zombie first.
bool
wait_untraced(pid_t pid, Ending &ending)
{
	siginfo_t exited{};
	if (waitid(P_PID, static_cast<id_t>(pid), &exited, WEXITED | WNOWAIT) != 0)
		return false;
	ending.writes = proc_number(pid, "io", "syscw:");
	rusage usage{};
	if (wait4(pid, &ending.status, 0, &usage) != pid)
		return false;
	ending.peak_kib = usage.ru_maxrss;
	return true;
}

} // namespace

int
main(int argc, char *argv[])
{
	if (argc < 2 || fcntl(report_fd, F_SETFD, FD_CLOEXEC) == -1) {
		fputs("usage: measure program [arg...], with a report on descriptor 3\n", stderr);
		return 2;
	}
	// The harness asks for SIGKILL at its parent's death before the exec,
	// so the parent is there still; the parent-death signal is then
	// changed for one that can be caught, and the parent looked at again,
	// in case it went in between.
	const pid_t parent = getppid();
	snprintf(children_path, sizeof children_path, "/proc/%d/task/%d/children",
	         static_cast<int>(getpid()), static_cast<int>(getpid()));
	struct sigaction ending_all = {};
	ending_all.sa_handler = end_all;
	sigfillset(&ending_all.sa_mask);
	struct sigaction inherited = {};
	sigaction(SIGTERM, &ending_all, &inherited);
	own_group = prctl(PR_SET_CHILD_SUBREAPER, 1) != 0;
	prctl(PR_SET_PDEATHSIG, SIGTERM);
	if (getppid() != parent)
		return 1;

	const pid_t self = getpid();
	const long long start = now_ns();
	const pid_t pid = fork();
	if (pid < 0) {
		perror("measure: fork");
		return 1;
	}
	if (pid == 0) {
		// Should the launcher itself be killed, as one above it kills
		// all below, the program goes with it, and its children to that
		// one.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != self)
			_exit(127);
		if (own_group)
			setpgid(0, 0);
		signal(SIGTERM, inherited.sa_handler);
#ifndef UNTRACED
		// Stops until the launcher has asked for the exit stop.
		if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0)
			raise(SIGSTOP);
#endif
		// An emulator such as qemu-user catches the signals that would
		// end its program, keeping to itself which ones the program
		// ignores, and exec resets caught ones: ignored here again,
		// they stay ignored for the program, as exec promises.
		for (int s = 1; s < NSIG; ++s) {
			struct sigaction action{};
			if (sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
				signal(s, SIG_IGN);
		}
		execv(argv[1], argv + 1);
		_exit(127);
	}
	// Set here too, so that the group is there before the handler can
	// kill it, whichever of the two runs first.
	if (own_group)
		setpgid(pid, pid);
	program = pid;
	dprintf(report_fd, "%d\n", pid);

	// The first thing the child does is stop itself, if it is traced, or
	// run the program to its end; either is seen without being taken.
	siginfo_t first{};
	if (waitid(P_PID, static_cast<id_t>(pid), &first, WEXITED | WSTOPPED | WNOWAIT) != 0) {
		perror("measure: waitid");
		return 1;
	}
	Ending ending;
	const bool traced = first.si_code == CLD_TRAPPED || first.si_code == CLD_STOPPED;
	if (!(traced ? follow_traced(pid, ending) : wait_untraced(pid, ending))) {
		perror("measure: wait");
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		kill_all();
		return 1;
	}
	const long long wall_ns = now_ns() - start;
	kill_all();
	dprintf(report_fd, "%d %ld %lld %lld\n", ending.status, ending.peak_kib, wall_ns,
	        ending.writes);
	return 0;
}
