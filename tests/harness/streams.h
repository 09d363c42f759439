// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// What the child's standard streams are made of: the pipes, files, devices
// and terminal of a run's source and sink, each with the end the test keeps.
#ifndef STREAMS_H
#define STREAMS_H

#include <array>
#include <cstddef>

#include "fd.h"
#include "files.h"
#include "process.h"

// The child's standard input, where its bytes come from: for a pipe, the
// end the test feeds; for a terminal, its master side.
struct Stdin {
	Fd fd; // the child's end, none for a closed one
	Fd writer;
	Fd master;
};

// Where the child's standard output goes.
struct Stdout {
	Fd fd;                  // the child's end, none for a closed one
	Fd reader;              // the end the test reads, for a pipe or terminal
	std::size_t filled = 0; // bytes put in the pipe before the start
};

struct Streams {
	Stdin in;
	Stdout out;
	Pipe err; // none where standard error shares standard output's pipe
	// The child's ends of its standard input, output and error.
	std::array<int, 3> childs() const;
};

Streams child_streams(const Run &how);

// Reads and throws away n bytes: what a full pipe was filled with.
void discard(int fd, std::size_t n);

#endif
