// Runs a program as a user's shell would, with its standard streams on real
// pipes, files and devices, and collects what it did.
#ifndef PROCESS_H
#define PROCESS_H

#include <cstddef>
#include <string>
#include <vector>

// Bytes of input, repeated: a reply of a gigabyte costs the test no memory.
struct Piece {
	std::string bytes;
	std::size_t repeat = 1;
};

enum class Source { pipe, file, directory, closed };
enum class Sink { pipe, dev_full, closed };

struct Run {
	std::vector<Piece> input{};
	Source source = Source::pipe;
	Sink sink = Sink::pipe;
	std::vector<std::string> args{};
};

struct Outcome {
	std::string out;
	std::string err;
	int exit_code = -1; // 128 + the signal's number where one ended it
	long max_rss_kib = 0;
	double wall_seconds = 0;     // from start to exit
	long long input_offset = -1; // where a file on standard input was left
};

Outcome run(const std::string &program, const Run &how);

// A wait status as a shell gives it: the exit status, or 128 + the signal's
// number where one ended the process.
int exit_code_of(int wait_status);

// Throws, naming what failed and why, unless the system call went well.
void check_call(bool ok, const char *what);

// Opens /dev/null on any standard descriptor that is closed, as CI may
// start the tests with one, so that a pipe made later cannot take its
// number and be lost in a child's dup2.
void ensure_standard_fds_open();

#endif
