// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "streams.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "feed.h"
#include "pseudo_terminal.h"

namespace {

// A file holding the input, positioned at its start.
Fd
input_file(const std::vector<Piece> &input)
{
	Fd fd = temp_file();
	write_all(fd.get(), input);
	check_call(lseek(fd.get(), 0, SEEK_SET) == 0, "lseek");
	return fd;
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

} // namespace

Streams
child_streams(const Run &how)
{
	Streams s;
	s.in = child_stdin(how);
	s.out = child_stdout(how.sink, s.in);
	if (how.sink != Sink::pipe_with_stderr)
		s.err = make_pipe();
	return s;
}

std::array<int, 3>
Streams::childs() const
{
	return {in.fd.get(), out.fd.get(), err.writer ? err.writer.get() : out.fd.get()};
}

void
discard(int fd, std::size_t n)
{
	std::string bytes;
	while (bytes.size() < n)
		check_call(drain(fd, bytes), "the pipe ended before its filler");
	if (bytes.size() != n)
		throw std::runtime_error("more than the filler came out of the pipe");
}

long
input_block_size(Source source)
{
	const Stdin in = child_stdin({.source = source});
	struct stat st{};
	check_call(fstat(in.fd.get(), &st) == 0, "fstat");
	return st.st_blksize;
}
