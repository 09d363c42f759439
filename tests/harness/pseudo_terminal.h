// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// A pseudo-terminal for standard input, its input already typed.
#ifndef PSEUDO_TERMINAL_H
#define PSEUDO_TERMINAL_H

#include <vector>

#include "fd.h"
#include "process.h"

struct Pty {
	Fd master, slave;
};

// For input typed ahead (as_users false) it neither echoes nor turns line
// ends into two bytes on the way out, so that what comes out is what the
// program wrote; as a user has it, it does both.
Pty make_pty(const std::vector<Piece> &typed, bool as_users);

#endif
