// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Runs a program at a real pseudo-terminal, typing to it as a user does.
#ifndef TERMINAL_H
#define TERMINAL_H

#include <string>
#include <string_view>
#include <sys/types.h>

#include "fd.h"

class Terminal {
public:
	// Where the program's standard output goes: to the terminal, or, as
	// in `sum3 | tee log`, to a pipe while it reads from the terminal.
	enum class Output { terminal, pipe };

	Terminal(const std::string &program, Output output);

	// Reads the program's output until text has come after what earlier
	// calls saw; false if it has not come within a few seconds.
	bool wait_for(std::string_view text);
	void type(std::string_view keys) const;
	// Reads the output to its end and returns the exit status.
	int finish();
	const std::string &output() const
	{
		return output_;
	}

private:
	bool read_some(int timeout_ms);

	// The child goes first, killed and reaped before its terminal closes.
	Fd master_;
	Fd pipe_;
	Child child_;
	std::string output_;
	std::size_t seen_ = 0;
};

#endif
