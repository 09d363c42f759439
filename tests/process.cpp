// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void
check_call(bool ok, const char *what)
{
	if (!ok)
		throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

int
exit_code_of(int wait_status)
{
	return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

void
ensure_standard_fds_open()
{
	for (int fd = 0; fd <= 2; ++fd)
		if (fcntl(fd, F_GETFD) == -1)
			check_call(open("/dev/null", O_RDWR) == fd, "open /dev/null");
}

namespace {

// Serves the pieces' bytes a chunk at a time.
class Feed {
public:
	explicit Feed(const std::vector<Piece> &pieces) : pieces_(pieces)
	{
	}

	// The bytes not yet taken, refilled when empty; empty at the end.
	std::string_view pending()
	{
		while (chunk_.size() == taken_ && piece_ < pieces_.size()) {
			const Piece &p = pieces_[piece_];
			const std::size_t per_chunk = std::max<std::size_t>(
			        1, (std::size_t{64} * 1024) /
			                   std::max<std::size_t>(1, p.bytes.size()));
			const std::size_t n = std::min(per_chunk, p.repeat - repeated_);
			// Chunks of a long run are all alike: make each only once.
			if (chunk_piece_ != piece_ || chunk_repeats_ != n) {
				chunk_.clear();
				for (std::size_t i = 0; i < n; ++i)
					chunk_ += p.bytes;
				chunk_piece_ = piece_;
				chunk_repeats_ = n;
			}
			taken_ = 0;
			repeated_ += n;
			if (repeated_ == p.repeat) {
				++piece_;
				repeated_ = 0;
			}
		}
		return std::string_view(chunk_).substr(taken_);
	}

	void take(std::size_t n)
	{
		taken_ += n;
	}

private:
	const std::vector<Piece> &pieces_;
	std::size_t piece_ = 0;
	std::size_t repeated_ = 0;
	std::string chunk_;
	std::size_t chunk_piece_ = SIZE_MAX;
	std::size_t chunk_repeats_ = 0;
	std::size_t taken_ = 0;
};

// A new unlinked file, open for reading and writing.
int
temp_file()
{
	const char *tmpdir = getenv("TMPDIR");
	std::string path = tmpdir != nullptr ? tmpdir : "/tmp";
	path += "/process-XXXXXX";
	const int fd = mkostemp(path.data(), O_CLOEXEC);
	check_call(fd >= 0, "mkostemp");
	unlink(path.c_str());
	return fd;
}

// A file holding the input, positioned at its start.
int
input_file(const std::vector<Piece> &input)
{
	const int fd = temp_file();
	Feed feed(input);
	for (std::string_view p = feed.pending(); !p.empty(); p = feed.pending()) {
		const ssize_t n = write(fd, p.data(), p.size());
		check_call(n > 0, "write input file");
		feed.take(static_cast<std::size_t>(n));
	}
	check_call(lseek(fd, 0, SEEK_SET) == 0, "lseek");
	return fd;
}

void
make_pipe(int fds[2])
{
	check_call(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
}

// Reads what is there; false at end of file.
bool
drain(int fd, std::string &into)
{
	char buf[64 * 1024];
	const ssize_t n = read(fd, buf, sizeof buf);
	if (n < 0 && errno == EINTR)
		return true;
	check_call(n >= 0, "read");
	into.append(buf, static_cast<std::size_t>(n));
	return n > 0;
}

void
close_fd(int &fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

// The descriptor the child's standard input is to be, or -1 for none; for a
// pipe, writer is set to the end the test feeds.
int
child_stdin(const Run &how, int &writer)
{
	int fds[2] = {-1, -1};
	switch (how.source) {
	case Source::pipe:
		make_pipe(fds);
		writer = fds[1];
		check_call(fcntl(writer, F_SETFL, O_NONBLOCK) == 0, "fcntl");
		return fds[0];
	case Source::file:
		return input_file(how.input);
	case Source::directory:
		fds[0] = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		check_call(fds[0] >= 0, "open .");
		return fds[0];
	case Source::closed:
		break;
	}
	return -1;
}

// Writes to a non-blocking pipe until it takes no more; returns how much.
std::size_t
fill(int fd)
{
	const std::string chunk(4096, 'f');
	std::size_t filled = 0;
	for (std::size_t size = chunk.size(); size > 0;) {
		const ssize_t n = write(fd, chunk.data(), size);
		if (n < 0 && errno == EAGAIN)
			size /= 2;
		else
			check_call(n > 0, "fill pipe");
		if (n > 0)
			filled += static_cast<std::size_t>(n);
	}
	return filled;
}

// Where the child's standard output goes.
struct Stdout {
	int fd = -1;            // the child's end, -1 for a closed one
	int reader = -1;        // the end the test reads, for a pipe
	std::size_t filled = 0; // bytes put in the pipe before the start
};

Stdout
child_stdout(Sink sink)
{
	int fds[2] = {-1, -1};
	Stdout s;
	switch (sink) {
	case Sink::pipe:
	case Sink::pipe_with_stderr:
		make_pipe(fds);
		s.reader = fds[0];
		s.fd = fds[1];
		break;
	case Sink::file:
		s.fd = temp_file();
		break;
	case Sink::dev_full:
		s.fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
		check_call(s.fd >= 0, "open /dev/full");
		break;
	case Sink::closed:
		break;
	case Sink::reader_gone:
		make_pipe(fds);
		close(fds[0]);
		s.fd = fds[1];
		break;
	case Sink::full_then_drained:
	case Sink::full_then_reader_gone:
		make_pipe(fds);
		check_call(fcntl(fds[1], F_SETFL, O_NONBLOCK) == 0, "fcntl");
		s.filled = fill(fds[1]);
		s.reader = fds[0];
		s.fd = fds[1];
		break;
	}
	return s;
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

// Starts program through the measuring launcher, with the given
// descriptors as its standard streams and report as descriptor 3.
pid_t
spawn(const std::string &program, const Run &how, const int streams[3], int report)
{
	std::vector<char *> argv{const_cast<char *>(MEASURE_PATH),
	                         const_cast<char *>(program.c_str())};
	for (const std::string &a : how.args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);

	const pid_t pid = fork();
	check_call(pid >= 0, "fork");
	if (pid == 0) {
		// Ignored signals stay ignored across exec, as a shell's trap '' does.
		signal(SIGPIPE, how.sigpipe_ignored ? SIG_IGN : SIG_DFL);
		if (how.file_size_limit >= 0) {
			signal(SIGXFSZ, SIG_IGN);
			const auto limit = static_cast<rlim_t>(how.file_size_limit);
			const rlimit fsize = {limit, limit};
			setrlimit(RLIMIT_FSIZE, &fsize);
		}
		if (how.umask >= 0)
			umask(static_cast<mode_t>(how.umask));
		if (!how.directory.empty() && chdir(how.directory.c_str()) != 0)
			_exit(127);
		for (int fd = 0; fd <= 2; ++fd)
			become(streams[fd], fd);
		become(report, 3);
		execv(MEASURE_PATH, argv.data());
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

// Waits until the program, past its exec, sleeps: here, waits for input.
void
wait_until_waiting(pid_t pid, const std::string &program)
{
	const std::string name = program.substr(program.rfind('/') + 1).substr(0, 15);
	const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
	for (int tries = 0; tries < 60 * 1000; ++tries) {
		char buf[512];
		const int fd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
		check_call(fd >= 0, "open /proc/PID/stat");
		const ssize_t n = read(fd, buf, sizeof buf - 1);
		close(fd);
		check_call(n > 0, "read /proc/PID/stat");
		// "pid (comm) state ..."; comm may hold spaces and parentheses.
		const std::string_view line(buf, static_cast<std::size_t>(n));
		const std::size_t open_paren = line.find('(');
		const std::size_t close_paren = line.rfind(')');
		if (line.substr(open_paren + 1, close_paren - open_paren - 1) == name &&
		    line.substr(close_paren + 2, 1) == "S")
			return;
		const timespec millisecond = {0, 1'000'000};
		nanosleep(&millisecond, nullptr);
	}
	throw std::runtime_error("the program did not come to wait for input");
}

// Reads and throws away n bytes.
void
discard(int fd, std::size_t n)
{
	std::string bytes;
	while (bytes.size() < n)
		check_call(drain(fd, bytes), "the pipe ended before its filler");
	if (bytes.size() != n)
		throw std::runtime_error("more than the filler came out of the pipe");
}

// Feeds the child its input and collects its output until it closes both
// of its output streams.
void
exchange(pid_t pid, Feed &feed, int &writer, int &out, int &err, Outcome &outcome)
{
	while (out >= 0 || err >= 0) {
		pollfd fds[3] = {{writer, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
		const int ready = poll(fds, 3, 60 * 1000);
		if (ready < 0 && errno == EINTR)
			continue;
		check_call(ready >= 0, "poll");
		if (ready == 0) {
			kill(pid, SIGKILL);
			throw std::runtime_error("the program made no progress for a minute");
		}
		if (fds[0].revents != 0) {
			const std::string_view p = feed.pending();
			const ssize_t n = p.empty() ? 0 : write(writer, p.data(), p.size());
			if (n > 0)
				feed.take(static_cast<std::size_t>(n));
			else if (p.empty() || errno == EPIPE)
				close_fd(writer);
			else
				check_call(errno == EAGAIN, "write to stdin");
		}
		if (fds[1].revents != 0 && !drain(out, outcome.out))
			close_fd(out);
		if (fds[2].revents != 0 && !drain(err, outcome.err))
			close_fd(err);
	}
}

// What a file holds, from its start.
std::string
contents(int fd)
{
	std::string bytes;
	check_call(lseek(fd, 0, SEEK_SET) == 0, "lseek");
	while (drain(fd, bytes))
		;
	return bytes;
}

} // namespace

Outcome
run(const std::string &program, const Run &how)
{
	ensure_standard_fds_open();
	// A child that stops reading must not kill the test with SIGPIPE.
	signal(SIGPIPE, SIG_IGN);

	int writer = -1;
	const Stdout output = child_stdout(how.sink);
	int out = output.reader;
	int err[2] = {-1, -1};
	if (how.sink != Sink::pipe_with_stderr)
		make_pipe(err);
	int report[2];
	make_pipe(report);
	int streams[3] = {child_stdin(how, writer), output.fd,
	                  how.sink == Sink::pipe_with_stderr ? output.fd : err[1]};
	const pid_t launcher = spawn(program, how, streams, report[1]);
	close_fd(report[1]);
	// Files stay open here, to tell afterwards where the child left them.
	const int in_file = how.source == Source::file ? streams[0] : -1;
	const int out_file = how.sink == Sink::file ? streams[1] : -1;
	if (in_file < 0)
		close_fd(streams[0]);
	if (out_file < 0)
		close_fd(streams[1]);
	close_fd(err[1]);

	Outcome outcome;
	const pid_t pid = std::stoi(report_line(report[0]));
	if (how.sink == Sink::full_then_drained || how.sink == Sink::full_then_reader_gone) {
		wait_until_waiting(pid, program);
		if (how.sink == Sink::full_then_drained)
			discard(out, output.filled);
		else
			close_fd(out);
	}
	Feed feed(how.input);
	exchange(pid, feed, writer, out, err[0], outcome);
	close_fd(writer);

	int status = 0;
	long long wall_ns = 0;
	if (sscanf(report_line(report[0]).c_str(), "%d %ld %lld %lld", &status,
	           &outcome.max_rss_kib, &wall_ns, &outcome.write_calls) != 4)
		throw std::runtime_error("the launcher's report is garbled");
	close(report[0]);
	int launcher_status = 0;
	check_call(waitpid(launcher, &launcher_status, 0) == launcher, "waitpid");
	if (launcher_status != 0)
		throw std::runtime_error("the launcher failed: " + outcome.err);
	outcome.exit_code = exit_code_of(status);
	outcome.wall_seconds = static_cast<double>(wall_ns) / 1e9;
	if (in_file >= 0) {
		outcome.input_offset = lseek(in_file, 0, SEEK_CUR);
		close(in_file);
	}
	if (out_file >= 0) {
		outcome.out = contents(out_file);
		close(out_file);
	}
	return outcome;
}
