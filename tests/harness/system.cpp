// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The small helpers over the system that every piece of the harness, and
// the tests, share.
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/wait.h>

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
