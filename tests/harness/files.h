// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Pipes, sockets and temporary files, and reading what they hold.
#ifndef FILES_H
#define FILES_H

#include <string>

#include "fd.h"

struct Pipe {
	Fd reader, writer;
};

Pipe make_pipe();

// A pair of connected sockets, for sending a descriptor to a child or back.
struct SocketPair {
	Fd ours, theirs;
};

SocketPair make_socket_pair();

// A new unlinked file, open for reading and writing.
Fd temp_file();

// Reads what is there; false at end of file.  A terminal's master side
// ends with EIO, once the last descriptor of its other side is closed.
bool drain(int fd, std::string &into);

// What a file holds, from its start.
std::string contents(int fd);

// What the file at path holds; throws, naming it, where it cannot be read.
std::string contents_of(const std::string &path);

#endif
