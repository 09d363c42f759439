#include "process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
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

// An unlinked temporary file holding the input, positioned at its start.
int
input_file(const std::vector<Piece> &input)
{
	const char *tmpdir = getenv("TMPDIR");
	std::string path = tmpdir != nullptr ? tmpdir : "/tmp";
	path += "/stdin-XXXXXX";
	const int fd = mkostemp(path.data(), O_CLOEXEC);
	check_call(fd >= 0, "mkostemp");
	unlink(path.c_str());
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

// The descriptor the child's standard output is to be, or -1 for none; for
// a pipe, reader is set to the end the test reads.
int
child_stdout(Sink sink, int &reader)
{
	int fds[2] = {-1, -1};
	switch (sink) {
	case Sink::pipe:
		make_pipe(fds);
		reader = fds[0];
		return fds[1];
	case Sink::dev_full:
		fds[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
		check_call(fds[1] >= 0, "open /dev/full");
		return fds[1];
	case Sink::closed:
		break;
	}
	return -1;
}

// Starts program with the given descriptors as its standard streams, -1
// standing for a closed one.
pid_t
spawn(const std::string &program, const std::vector<std::string> &args, const int streams[3])
{
	std::vector<char *> argv{const_cast<char *>(program.c_str())};
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);

	const pid_t pid = fork();
	check_call(pid >= 0, "fork");
	if (pid == 0) {
		signal(SIGPIPE, SIG_DFL);
		for (int fd = 0; fd <= 2; ++fd)
			if (streams[fd] >= 0)
				dup2(streams[fd], fd);
			else
				close(fd);
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	return pid;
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

} // namespace

Outcome
run(const std::string &program, const Run &how)
{
	ensure_standard_fds_open();
	// A child that stops reading must not kill the test with SIGPIPE.
	signal(SIGPIPE, SIG_IGN);

	int writer = -1;
	int out = -1;
	int err[2];
	make_pipe(err);
	int streams[3] = {child_stdin(how, writer), child_stdout(how.sink, out), err[1]};
	const auto start = std::chrono::steady_clock::now();
	const pid_t pid = spawn(program, how.args, streams);
	// A file stays open here, to tell afterwards where the child left it.
	const int file = how.source == Source::file ? streams[0] : -1;
	if (file < 0)
		close_fd(streams[0]);
	close_fd(streams[1]);
	close_fd(streams[2]);

	Outcome outcome;
	Feed feed(how.input);
	exchange(pid, feed, writer, out, err[0], outcome);
	close_fd(writer);

	int status = 0;
	rusage usage{};
	check_call(wait4(pid, &status, 0, &usage) == pid, "wait4");
	const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
	outcome.wall_seconds = wall.count();
	outcome.exit_code = exit_code_of(status);
	outcome.max_rss_kib = usage.ru_maxrss;
	if (file >= 0) {
		outcome.input_offset = lseek(file, 0, SEEK_CUR);
		close(file);
	}
	return outcome;
}
