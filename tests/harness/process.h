// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Runs a program as a user's shell would, with its standard streams on real
// pipes, files and devices, and collects what it did.
#ifndef PROCESS_H
#define PROCESS_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "inject.h"

// Bytes of input, repeated: a reply of a gigabyte costs the test no memory.
struct Piece {
	std::string bytes;
	std::size_t repeat = 1;
};

enum class Source {
	pipe,
	file,
	// A pipe that holds the whole input, its writer closed, before the
	// program starts, so that every read(2) of it returns all it asks for
	// up to the end.  The input must fit the pipe's 64 KiB.
	filled_pipe,
	directory,
	closed,
	// A pseudo-terminal, its input typed before the program starts, with
	// no echo; lines come one to a read, as a user types them.  With
	// replies, it is a terminal as a user has it, echo and all.
	terminal,
};

// What a user types at a terminal once the prompt has come out.  The
// prompt is all the program writes after the echo of the keys before, so
// that any other output fails the run at once.
struct Reply {
	std::string prompt;
	std::string keys;
};

enum class Sink {
	pipe,
	// Standard output and standard error on one pipe, as in `sum3 2>&1 | less`;
	// the outcome's out holds both.
	pipe_with_stderr,
	// A regular file, read back into the outcome's out.
	file,
	dev_full,
	closed,
	// A pipe whose reader is gone, as in `sum3 | true`.
	reader_gone,
	// A non-blocking pipe that is full when the program starts, and is
	// drained once the program waits for input: its first write fails,
	// its later ones succeed.
	full_then_drained,
	// The same pipe, but once the program waits its reader goes away: the
	// first write fails for the full pipe, the later ones for the reader.
	full_then_reader_gone,
	// The terminal that is standard input, as when a user runs the program
	// at one: line-buffered by the C library.  Read back without the line
	// ends that a terminal turns into two bytes, so the outcome's out holds
	// the bytes written; with replies, it holds what the terminal shows.
	terminal,
};

struct Run {
	std::vector<Piece> input{};
	Source source = Source::pipe;
	Sink sink = Sink::pipe;
	std::vector<std::string> args{};
	long file_size_limit = -1;   // RLIMIT_FSIZE; -1 for none
	bool sigxfsz_ignored = true; // with a file size limit
	bool sigpipe_ignored = false;
	std::string directory{}; // where the program starts; "" for here
	int umask = -1;          // -1 for the test's own
	// With a terminal for standard input: it hangs up once the program
	// waits for input, as when a window or a connection is closed.
	bool hang_up = false;
	// With a terminal for standard input: each typed once its prompt has
	// come out after the one before, so that a prompt left in a buffer
	// leaves the run waiting, and it fails.
	std::vector<Reply> replies{};
	// A system call of the program made to fail; with nth 0, the calls are
	// only counted.
	std::optional<Injection> inject{};
};

struct Outcome {
	std::string out;
	std::string err;
	int exit_code = -1;          // 128 + the signal's number where one ended it
	long max_rss_kib = 0;        // the program's own peak
	double wall_seconds = 0;     // from start to exit
	long long write_calls = -1;  // -1 where the system does not tell
	long long input_offset = -1; // where a file on standard input was left
	// What a following reader of a file or a filled pipe on standard input
	// reads, from where the program left it to the end.
	std::string input_left{};
	// Where a call was to be injected: the read(0), write(1) and close(1)
	// calls made, in Call's order, and the size each write(1) asked for.
	std::array<int, call_kinds> calls{};
	std::vector<std::size_t> write_sizes{};
	// How many of each kind were failed, so that a test knows its
	// injection was made.
	std::array<int, call_kinds> failed_calls{};
};

Outcome run(const std::string &program, const Run &how);

// What this machine lacks for such a run, said for a skip, or "" where it
// lacks nothing: a build root may mount no devpts, and qemu-user and old
// kernels have no seccomp user notification for the injected failures.
std::string lacking_for(const Run &how);
std::string lacking_pseudo_terminals();
std::string lacking_seccomp_notification();

// The st_blksize of the standard input that run gives a program from source,
// by which the C library sizes the stream's buffer.
long input_block_size(Source source);

// A wait status as a shell gives it: the exit status, or 128 + the signal's
// number where one ended the process.
int exit_code_of(int wait_status);

// Throws, naming what failed and why, unless the system call went well.
void check_call(bool ok, const char *what);

// The folder for temporary files: TMPDIR, or /tmp where it is unset or
// empty.
std::string temp_folder();

#endif
