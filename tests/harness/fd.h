// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Descriptors and child processes with one owner each, so that an assertion
// that fails or a call that throws leaks neither.
#ifndef FD_H
#define FD_H

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

class Fd {
public:
	Fd() = default;
	explicit Fd(int fd) : fd_(fd)
	{
	}
	Fd(Fd &&other) noexcept : fd_(other.release())
	{
	}
	Fd &operator=(Fd &&other) noexcept
	{
		reset(other.release());
		return *this;
	}
	Fd(const Fd &) = delete;
	Fd &operator=(const Fd &) = delete;
	~Fd()
	{
		reset();
	}

	// -1 where none is held, which poll(2) passes over.
	int get() const
	{
		return fd_;
	}
	explicit operator bool() const
	{
		return fd_ >= 0;
	}
	void reset(int fd = -1)
	{
		if (fd_ >= 0)
			close(fd_);
		fd_ = fd;
	}
	int release()
	{
		return std::exchange(fd_, -1);
	}

private:
	int fd_ = -1;
};

// A child that has not been waited for is killed and reaped when its owner
// goes.
class Child {
public:
	Child() = default;
	explicit Child(pid_t pid) : pid_(pid)
	{
	}
	Child(Child &&other) noexcept : pid_(std::exchange(other.pid_, -1))
	{
	}
	Child &operator=(Child &&other) noexcept
	{
		std::swap(pid_, other.pid_);
		return *this;
	}
	Child(const Child &) = delete;
	Child &operator=(const Child &) = delete;
	~Child()
	{
		if (pid_ > 0) {
			kill(pid_, SIGKILL);
			waitpid(pid_, nullptr, 0);
		}
	}

	// The wait status, or -1 where waitpid failed, errno set.  A child
	// already waited for is not there: waitpid(-1) would reap any other.
	int wait()
	{
		if (pid_ <= 0) {
			errno = ECHILD;
			return -1;
		}
		int status = 0;
		if (waitpid(pid_, &status, 0) != pid_)
			return -1;
		pid_ = -1;
		return status;
	}

private:
	pid_t pid_ = -1;
};

#endif
