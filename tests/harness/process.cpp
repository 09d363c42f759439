// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "fd.h"

using namespace std::string_literals;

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

std::string
temp_folder()
{
	const char *tmpdir = getenv("TMPDIR");
	return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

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
		int fds[2] = {-1, -1};
		check_call(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0,
		           "socketpair");
		const Fd ours(fds[0]);
		Fd theirs(fds[1]);
		// A child of its own takes the filter, which no process loses.
		const pid_t pid = fork();
		check_call(pid >= 0, "fork");
		if (pid == 0)
			_exit(install_filter(theirs.get()) ? 0 : errno);
		theirs.reset();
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

namespace {

// Opens /dev/null on any standard descriptor that is closed, as CI may
// start the tests with one, so that a pipe made later cannot take its
// number and be lost in a child's dup2.
void
ensure_standard_fds_open()
{
	for (int fd = 0; fd <= 2; ++fd)
		if (fcntl(fd, F_GETFD) == -1)
			check_call(open("/dev/null", O_RDWR) == fd, "open /dev/null");
}

// The words that start program with args: the program's own path first,
// or, where the tests are built for another architecture, the emulator's
// words and then the program's.
std::vector<std::string>
command_line(const std::string &program, const std::vector<std::string> &args = {})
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
Fd
temp_file()
{
	std::string path = temp_folder() + "/process-XXXXXX";
	Fd fd(mkostemp(path.data(), O_CLOEXEC));
	check_call(bool(fd), "mkostemp");
	unlink(path.c_str());
	return fd;
}

// Writes all the pieces' bytes to fd.
void
write_all(int fd, const std::vector<Piece> &input)
{
	Feed feed(input);
	for (std::string_view p = feed.pending(); !p.empty(); p = feed.pending()) {
		const ssize_t n = write(fd, p.data(), p.size());
		check_call(n > 0, "write input");
		feed.take(static_cast<std::size_t>(n));
	}
}

// A file holding the input, positioned at its start.
Fd
input_file(const std::vector<Piece> &input)
{
	Fd fd = temp_file();
	write_all(fd.get(), input);
	check_call(lseek(fd.get(), 0, SEEK_SET) == 0, "lseek");
	return fd;
}

struct Pipe {
	Fd reader, writer;
};

Pipe
make_pipe()
{
	int fds[2] = {-1, -1};
	check_call(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
	return {Fd(fds[0]), Fd(fds[1])};
}

// Reads what is there; false at end of file.  A terminal's master side
// ends with EIO, once the last descriptor of its other side is closed.
bool
drain(int fd, std::string &into)
{
	char buf[64 * 1024];
	const ssize_t n = read(fd, buf, sizeof buf);
	if (n < 0 && errno == EINTR)
		return true;
	if (n < 0 && errno == EIO)
		return false;
	check_call(n >= 0, "read");
	into.append(buf, static_cast<std::size_t>(n));
	return n > 0;
}

// A pseudo-terminal with input already typed.  For input typed ahead it
// neither echoes nor turns line ends into two bytes on the way out, so
// that what comes out is what the program wrote.
struct Pty {
	Fd master, slave;
};

Pty
make_pty(const std::vector<Piece> &typed, bool as_users)
{
	int master = -1;
	int slave = -1;
	check_call(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0, "openpty");
	Pty pty = {Fd(master), Fd(slave)};
	check_call(fcntl(master, F_SETFD, FD_CLOEXEC) == 0 &&
	                   fcntl(slave, F_SETFD, FD_CLOEXEC) == 0,
	           "fcntl");
	if (!as_users) {
		termios t{};
		check_call(tcgetattr(slave, &t) == 0, "tcgetattr");
		t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
		t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
		check_call(tcsetattr(slave, TCSANOW, &t) == 0, "tcsetattr");
	}
	write_all(master, typed);
	return pty;
}

// The child's standard input, where its bytes come from: for a pipe, the
// end the test feeds; for a terminal, its master side.
struct Stdin {
	Fd fd; // the child's end, none for a closed one
	Fd writer;
	Fd master;
};

Stdin
child_stdin(const Run &how)
{
	Stdin s;
	switch (how.source) {
	case Source::pipe: {
		Pipe p = make_pipe();
		check_call(fcntl(p.writer.get(), F_SETFL, O_NONBLOCK) == 0, "fcntl");
		s.fd = std::move(p.reader);
		s.writer = std::move(p.writer);
		break;
	}
	case Source::file:
		s.fd = input_file(how.input);
		break;
	case Source::filled_pipe: {
		// Non-blocking, so that an input too large for the pipe fails
		// the write instead of hanging the test.
		Pipe p = make_pipe();
		check_call(fcntl(p.writer.get(), F_SETFL, O_NONBLOCK) == 0, "fcntl");
		write_all(p.writer.get(), how.input);
		s.fd = std::move(p.reader);
		break;
	}
	case Source::directory:
		s.fd = Fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
		check_call(bool(s.fd), "open .");
		break;
	case Source::closed:
		break;
	case Source::terminal: {
		Pty pty = make_pty(how.input, !how.replies.empty());
		s.fd = std::move(pty.slave);
		s.master = std::move(pty.master);
		break;
	}
	}
	return s;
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
	Fd fd;                  // the child's end, none for a closed one
	Fd reader;              // the end the test reads, for a pipe or terminal
	std::size_t filled = 0; // bytes put in the pipe before the start
};

Stdout
child_stdout(Sink sink, Stdin &in)
{
	Stdout s;
	switch (sink) {
	case Sink::pipe:
	case Sink::pipe_with_stderr: {
		Pipe p = make_pipe();
		s.reader = std::move(p.reader);
		s.fd = std::move(p.writer);
		break;
	}
	case Sink::file:
		s.fd = temp_file();
		break;
	case Sink::dev_full:
		s.fd = Fd(open("/dev/full", O_WRONLY | O_CLOEXEC));
		check_call(bool(s.fd), "open /dev/full");
		break;
	case Sink::closed:
		break;
	case Sink::reader_gone:
		s.fd = make_pipe().writer;
		break;
	case Sink::full_then_drained:
	case Sink::full_then_reader_gone: {
		Pipe p = make_pipe();
		check_call(fcntl(p.writer.get(), F_SETFL, O_NONBLOCK) == 0, "fcntl");
		s.filled = fill(p.writer.get());
		s.reader = std::move(p.reader);
		s.fd = std::move(p.writer);
		break;
	}
	case Sink::terminal:
		if (!in.master)
			throw std::runtime_error(
			        "standard output is a terminal only with its input");
		s.fd = Fd(dup(in.fd.get()));
		check_call(bool(s.fd), "dup");
		s.reader = std::move(in.master);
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
// descriptors as its standard streams and report as descriptor 3; with an
// injection, the filter goes in last and its listener back over injector.
pid_t
spawn(const std::string &program, const Run &how, const int streams[3], int report, int injector)
{
	const std::vector<std::string> words =
	        command_line(MEASURE_PATH, command_line(program, how.args));
	const std::vector<char *> argv = exec_args(words);
	// A preloaded library, such as faketime's under reprotest, may open a
	// file before main and so take the number of a descriptor that the run
	// leaves closed on purpose.
	const bool closes_one = how.source == Source::closed || how.sink == Sink::closed;
	std::vector<char *> env;
	for (char **e = environ; *e != nullptr; ++e)
		if (!closes_one || std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
			env.push_back(*e);
	env.push_back(nullptr);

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
		// Ignored signals stay ignored across exec, as a shell's trap '' does.
		signal(SIGPIPE, how.sigpipe_ignored ? SIG_IGN : SIG_DFL);
		if (how.file_size_limit >= 0) {
			signal(SIGXFSZ, how.sigxfsz_ignored ? SIG_IGN : SIG_DFL);
			const auto limit = static_cast<rlim_t>(how.file_size_limit);
			// The hard limit stays open: nothing in the programs
			// raises the soft one, but the coverage build's writer
			// of counts does, at exit.
			const rlimit fsize = {limit, RLIM_INFINITY};
			setrlimit(RLIMIT_FSIZE, &fsize);
		}
		if (how.umask >= 0)
			umask(static_cast<mode_t>(how.umask));
		if (!how.directory.empty() && chdir(how.directory.c_str()) != 0)
			_exit(127);
		for (int fd = 0; fd <= 2; ++fd)
			become(streams[fd], fd);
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

// Where a run fails part-way, the launcher is told to end, and waited
// for: on SIGTERM it kills all the program started, which killing the
// launcher itself would leave running.
class Stop {
public:
	Stop(Child &launcher, pid_t pid) : launcher_(launcher), pid_(pid)
	{
	}
	Stop(const Stop &) = delete;
	Stop &operator=(const Stop &) = delete;
	~Stop()
	{
		if (pid_ > 0) {
			kill(pid_, SIGTERM);
			launcher_.wait();
		}
	}
	void done()
	{
		pid_ = -1;
	}

private:
	Child &launcher_;
	pid_t pid_;
};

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

// Waits until the program, past its exec, sleeps: here, waits for input.
// The launcher's child is told from it by its command line, as under an
// emulator both are the emulator's process.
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

// Text as a C string literal shows it, so that line ends and carriage
// returns can be told apart in a message.
std::string
quoted(std::string_view text)
{
	std::string q = "\"";
	for (const char c : text)
		if (c == '\n')
			q += "\\n";
		else if (c == '\r')
			q += "\\r";
		else if (c == '"' || c == '\\')
			q += "\\"s + c;
		else if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') {
			char hex[8];
			snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
			q += hex;
		} else
			q += c;
	return q + "\"";
}

// What a terminal in the modes it starts in shows of keys typed at it, or
// none where they hold a key whose echo is not known here.
std::optional<std::string>
echo_of(std::string_view keys)
{
	std::string shown;
	for (const char c : keys)
		if (c == '\n')
			shown += "\r\n";
		else if (c >= ' ' && c <= '~')
			shown += c;
		else if (c != '\x04') // end of file, which the terminal does not show
			return std::nullopt;
	return shown;
}

// Types the replies at a terminal's master side, each once its prompt has
// come out after the echo of the keys before.  The prompt is all that comes
// there, so that output which is not the start of it is known at once to be
// wrong, however slow the machine.  After keys whose echo is not known, the
// prompt is looked for anywhere, and only the patience tells.
class Typist {
public:
	Typist(const std::vector<Reply> &replies, int keyboard, bool echoed,
	       std::string_view typed_ahead)
	    : replies_(replies), keyboard_(keyboard), echoed_(echoed),
	      echo_(echoed ? echo_of(typed_ahead) : "")
	{
	}

	bool done() const
	{
		return next_ == replies_.size();
	}
	const std::string &awaited() const
	{
		return replies_[next_].prompt;
	}
	// Where the output since the last reply, past its echo, can no longer
	// become the prompt awaited: what came instead, or none.
	const std::optional<std::string> &wrong() const
	{
		return wrong_;
	}

	void answer(const std::string &output)
	{
		while (!done() && !wrong_) {
			const std::size_t at = prompt_at(output);
			if (at == std::string::npos)
				return;
			seen_ = at + awaited().size();
			const std::string &keys = replies_[next_++].keys;
			echo_ = echoed_ ? echo_of(keys) : "";
			check_call(write(keyboard_, keys.data(), keys.size()) ==
			                   static_cast<ssize_t>(keys.size()),
			           "write to the terminal");
		}
	}

private:
	// Where the prompt awaited starts in output, or npos.
	std::size_t prompt_at(const std::string &output)
	{
		const std::string_view rest = std::string_view(output).substr(seen_);
		if (!echo_ || rest.substr(0, echo_->size()) !=
		                      std::string_view(*echo_).substr(0, rest.size()))
			return output.find(awaited(), seen_);
		if (rest.size() < echo_->size())
			return std::string::npos;
		const std::string_view shown = rest.substr(echo_->size());
		const std::string_view prompt = awaited();
		if (shown.substr(0, prompt.size()) == prompt)
			return seen_ + echo_->size();
		if (prompt.substr(0, shown.size()) != shown)
			wrong_ = std::string(shown);
		return std::string::npos;
	}

	const std::vector<Reply> &replies_;
	int keyboard_;
	bool echoed_;
	std::optional<std::string> echo_; // of the keys last typed
	std::size_t next_ = 0;
	std::size_t seen_ = 0;
	std::optional<std::string> wrong_;
};

// Feeds the child its input, types its replies, answers the calls the
// injector's filter stopped, and collects its output until it closes both
// of its output streams.
void
exchange(pid_t pid, Feed &feed, Fd &writer, Typist &typist, Fd &out, Fd &err, Injector *injector,
         Outcome &outcome)
{
	bool supervising = injector != nullptr;
	// A prompt that is shown comes at once; a minute is for the slowest
	// runs, under an emulator and the sanitizers.
	constexpr int prompt_patience_ms = 10 * 1000;
	constexpr int patience_ms = 60 * 1000;
	while (out || err) {
		pollfd fds[4] = {{writer.get(), POLLOUT, 0},
		                 {out.get(), POLLIN, 0},
		                 {err.get(), POLLIN, 0},
		                 {supervising ? injector->fd() : -1, POLLIN, 0}};
		const int ready = poll(fds, 4, typist.done() ? patience_ms : prompt_patience_ms);
		if (ready < 0 && errno == EINTR)
			continue;
		check_call(ready >= 0, "poll");
		if (ready == 0) {
			kill(pid, SIGKILL);
			if (!typist.done())
				throw std::runtime_error(
				        "no prompt " + quoted(typist.awaited()) + " came within " +
				        std::to_string(prompt_patience_ms / 1000) +
				        " seconds; the output was " + quoted(outcome.out));
			throw std::runtime_error("the program made no progress for a minute");
		}
		if (fds[0].revents != 0) {
			const std::string_view p = feed.pending();
			const ssize_t n = p.empty() ? 0 : write(writer.get(), p.data(), p.size());
			if (n > 0)
				feed.take(static_cast<std::size_t>(n));
			else if (p.empty() || errno == EPIPE)
				writer.reset();
			else
				check_call(errno == EAGAIN, "write to stdin");
		}
		if (fds[1].revents != 0 && !drain(out.get(), outcome.out))
			out.reset();
		typist.answer(outcome.out);
		if (const std::optional<std::string> &wrong = typist.wrong()) {
			kill(pid, SIGKILL);
			std::string message = "the output cannot become the prompt awaited\n";
			message += "  awaited: " + quoted(typist.awaited()) + "\n";
			message += "  written: " + quoted(*wrong);
			throw std::runtime_error(message);
		}
		if (fds[2].revents != 0 && !drain(err.get(), outcome.err))
			err.reset();
		// Once no process is left under the filter, it only hangs up.
		if ((fds[3].revents & POLLIN) != 0)
			injector->answer();
		else if (fds[3].revents != 0)
			supervising = false;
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

long
input_block_size(Source source)
{
	const Stdin in = child_stdin({.source = source});
	struct stat st{};
	check_call(fstat(in.fd.get(), &st) == 0, "fstat");
	return st.st_blksize;
}

Outcome
run(const std::string &program, const Run &how)
{
	ensure_standard_fds_open();
	// A child that stops reading must not kill the test with SIGPIPE.
	signal(SIGPIPE, SIG_IGN);

	Stdin in = child_stdin(how);
	Stdout output = child_stdout(how.sink, in);
	Fd out = std::move(output.reader);
	Pipe err;
	if (how.sink != Sink::pipe_with_stderr)
		err = make_pipe();
	Pipe report = make_pipe();
	Fd listener_socket;
	Fd child_socket;
	if (how.inject) {
		int fds[2] = {-1, -1};
		check_call(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0,
		           "socketpair");
		listener_socket = Fd(fds[0]);
		child_socket = Fd(fds[1]);
	}
	const int streams[3] = {in.fd.get(), output.fd.get(),
	                        how.sink == Sink::pipe_with_stderr ? output.fd.get()
	                                                           : err.writer.get()};
	const pid_t launcher_pid =
	        spawn(program, how, streams, report.writer.get(), child_socket.get());
	Child launcher(launcher_pid);
	Stop stop(launcher, launcher_pid);
	report.writer.reset();
	child_socket.reset();
	// Files and filled pipes stay open here, to tell afterwards where the
	// child left them.
	const bool input_kept = how.source == Source::file || how.source == Source::filled_pipe;
	Fd in_kept = input_kept ? std::move(in.fd) : Fd();
	Fd out_file = how.sink == Sink::file ? std::move(output.fd) : Fd();
	in.fd.reset();
	output.fd.reset();
	err.writer.reset();

	std::optional<Injector> injector;
	if (how.inject)
		injector.emplace(receive_listener(listener_socket.get()), *how.inject);

	Outcome outcome;
	const pid_t pid = std::stoi(report_line(report.reader.get()));
	if (injector)
		injector->watch(pid);
	if (how.sink == Sink::full_then_drained || how.sink == Sink::full_then_reader_gone) {
		wait_until_waiting(pid, program);
		if (how.sink == Sink::full_then_drained)
			discard(out.get(), output.filled);
		else
			out.reset();
	}
	if (how.hang_up) {
		wait_until_waiting(pid, program);
		(how.sink == Sink::terminal ? out : in.master).reset();
	}
	Feed feed(how.input);
	// Input typed ahead at a terminal as a user has it is echoed too.
	std::string typed_ahead;
	if (!how.replies.empty())
		for (const Piece &p : how.input)
			for (std::size_t i = 0; i < p.repeat; ++i)
				typed_ahead += p.bytes;
	const bool echoed = how.sink == Sink::terminal;
	Typist typist(how.replies, echoed ? out.get() : in.master.get(), echoed, typed_ahead);
	exchange(pid, feed, in.writer, typist, out, err.reader, injector ? &*injector : nullptr,
	         outcome);
	in.writer.reset();

	int status = 0;
	long long wall_ns = 0;
	if (sscanf(report_line(report.reader.get()).c_str(), "%d %ld %lld %lld", &status,
	           &outcome.max_rss_kib, &wall_ns, &outcome.write_calls) != 4)
		throw std::runtime_error("the launcher's report is garbled");
	stop.done();
	const int launcher_status = launcher.wait();
	check_call(launcher_status != -1, "waitpid");
	if (launcher_status != 0)
		throw std::runtime_error("the launcher failed: " + outcome.err);
	outcome.exit_code = exit_code_of(status);
	outcome.wall_seconds = static_cast<double>(wall_ns) / 1e9;
	if (how.source == Source::file)
		outcome.input_offset = lseek(in_kept.get(), 0, SEEK_CUR);
	if (in_kept)
		while (drain(in_kept.get(), outcome.input_left))
			;
	if (out_file)
		outcome.out = contents(out_file.get());
	if (injector) {
		outcome.calls = injector->calls;
		outcome.write_sizes = injector->write_sizes;
		outcome.failed_calls = injector->failed;
	}
	return outcome;
}
