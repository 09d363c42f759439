// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "process.h"

Pipe
make_pipe()
{
	int fds[2] = {-1, -1};
	check_call(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
	return {Fd(fds[0]), Fd(fds[1])};
}

SocketPair
make_socket_pair()
{
	int fds[2] = {-1, -1};
	check_call(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0, "socketpair");
	return {Fd(fds[0]), Fd(fds[1])};
}

Fd
temp_file()
{
	std::string path = temp_folder() + "/process-XXXXXX";
	Fd fd(mkostemp(path.data(), O_CLOEXEC));
	check_call(bool(fd), "mkostemp");
	unlink(path.c_str());
	return fd;
}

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

std::string
contents(int fd)
{
	std::string bytes;
	check_call(lseek(fd, 0, SEEK_SET) == 0, "lseek");
	while (drain(fd, bytes))
		;
	return bytes;
}

std::string
contents_of(const std::string &path)
{
	const Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
	check_call(bool(fd), ("open " + path).c_str());
	return contents(fd.get());
}
