// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include "feed.h"

namespace {

// Leaves the keys typed ahead unechoed, and the program's line ends as it
// wrote them.
void
make_quiet(int slave)
{
	termios t{};
	check_call(tcgetattr(slave, &t) == 0, "tcgetattr");
	t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
	t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
	check_call(tcsetattr(slave, TCSANOW, &t) == 0, "tcsetattr");
}

} // namespace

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
	if (!as_users)
		make_quiet(slave);
	write_all(master, typed);
	return pty;
}
