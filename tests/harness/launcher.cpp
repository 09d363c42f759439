// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "launcher.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "inject.h"

std::vector<std::string>
command_line(const std::string &program, const std::vector<std::string> &args)
{
#ifdef EMULATOR
	std::vector<std::string> words = {EMULATOR};
#else
	std::vector<std::string> words;
#endif
	words.push_back(program);
	words.insert(words.end(), args.begin(), args.end());
	return words;
}

namespace {

// The arguments that execv takes for words, which must outlive them.
std::vector<char *>
exec_args(const std::vector<std::string> &words)
{
	std::vector<char *> argv;
	argv.reserve(words.size() + 1);
	for (const std::string &w : words)
		argv.push_back(const_cast<char *>(w.c_str()));
	argv.push_back(nullptr);
	return argv;
}

// This process's environment, for the program.  A preloaded library, such
// as faketime's under reprotest, may open a file before main and so take
// the number of a descriptor that the run leaves closed on purpose.
std::vector<char *>
environment_for(const Run &how)
{
	const bool closes_one = how.source == Source::closed || how.sink == Sink::closed;
	std::vector<char *> env;
	for (char **e = environ; *e != nullptr; ++e)
		if (!closes_one || std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
			env.push_back(*e);
	env.push_back(nullptr);
	return env;
}

// In the child: ignored signals stay ignored across exec, as a shell's
// trap '' does.
void
set_signals(const Run &how)
{
	signal(SIGPIPE, how.sigpipe_ignored ? SIG_IGN : SIG_DFL);
	if (how.file_size_limit >= 0)
		signal(SIGXFSZ, how.sigxfsz_ignored ? SIG_IGN : SIG_DFL);
}

// In the child.  The hard limit stays open: nothing in the programs raises
// the soft one, but the coverage build's writer of counts does, at exit.
void
limit_file_size(const Run &how)
{
	if (how.file_size_limit < 0)
		return;
	const auto limit = static_cast<rlim_t>(how.file_size_limit);
	const rlimit fsize = {limit, RLIM_INFINITY};
	setrlimit(RLIMIT_FSIZE, &fsize);
}

// Makes fd the descriptor target in a child about to exec, -1 for closed.
void
become(int fd, int target)
{
	if (fd < 0)
		close(target);
	else if (fd == target)
		fcntl(fd, F_SETFD, 0);
	else
		dup2(fd, target);
}

// Starts program through the launcher, with the given descriptors as its
// standard streams and report as descriptor 3.
pid_t
spawn(const std::string &program, const Run &how, const std::array<int, 3> &streams, int report,
      int injector)
{
	const std::vector<std::string> words =
	        command_line(measure_path, command_line(program, how.args));
	const std::vector<char *> argv = exec_args(words);
	const std::vector<char *> env = environment_for(how);

	// The launcher dies with this process, ctest's SIGKILL and all, and
	// then ends all the program started: see measure.cpp.  The signal is
	// asked for before the exec, and the parent looked at after, so that
	// no launcher outlives a parent that went in between.  It would come
	// also when the thread that forks ends: the tests start their runs
	// from their main thread only.
	const pid_t parent = getpid();
	const pid_t pid = fork();
	check_call(pid >= 0, "fork");
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != parent)
			_exit(127);
		set_signals(how);
		limit_file_size(how);
		if (how.umask >= 0)
			umask(static_cast<mode_t>(how.umask));
		if (!how.directory.empty() && chdir(how.directory.c_str()) != 0)
			_exit(127);
		for (int fd = 0; fd <= 2; ++fd)
			become(streams[static_cast<std::size_t>(fd)], fd);
		become(report, 3);
		if (injector >= 0 && !install_filter(injector)) {
			perror("install the seccomp filter");
			_exit(127);
		}
		execve(argv[0], argv.data(), env.data());
		_exit(127);
	}
	return pid;
}

// Reads one line of the launcher's report.
std::string
report_line(int fd)
{
	std::string line;
	char c = 0;
	for (;;) {
		const ssize_t n = read(fd, &c, 1);
		if (n < 0 && errno == EINTR)
			continue;
		check_call(n >= 0, "read report");
		if (n == 0)
			throw std::runtime_error("the launcher ended its report early");
		if (c == '\n')
			return line;
		line += c;
	}
}

} // namespace

Launcher::Launcher(const std::string &program, const Run &how, const std::array<int, 3> &streams,
                   int injector)
    : report_(make_pipe())
{
	pid_ = spawn(program, how, streams, report_.writer.get(), injector);
	child_ = Child(pid_);
	report_.writer.reset();
}

Launcher::~Launcher()
{
	if (pid_ > 0) {
		kill(pid_, SIGTERM);
		child_.wait();
	}
}

pid_t
Launcher::program_pid() const
{
	return std::stoi(report_line(report_.reader.get()));
}

Report
Launcher::report(const std::string &err)
{
	Report r;
	if (sscanf(report_line(report_.reader.get()).c_str(), "%d %ld %lld %lld", &r.status,
	           &r.max_rss_kib, &r.wall_ns, &r.write_calls) != 4)
		throw std::runtime_error("the launcher's report is garbled");
	pid_ = -1;
	const int launcher_status = child_.wait();
	check_call(launcher_status != -1, "waitpid");
	if (launcher_status != 0)
		throw std::runtime_error("the launcher failed: " + err);
	return r;
}
