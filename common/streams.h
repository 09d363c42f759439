// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// A run at the standard streams: prompts go out, replies come in, and at the
// end one report says whether the user got what they were shown.  Every
// step is taken whatever the streams do; failures are only reported.
#ifndef STREAMS_H
#define STREAMS_H

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "read_int.h"

// Why each standard stream first failed, as errno said right after the
// failing call: the calls that follow may change errno.  Every call that
// writes standard output is looked at, as any of them may be the one that
// makes the write(2) that fails: unbuffered, each does; at a terminal,
// each that ends a line does.  So whenever a stream has failed, a reason
// was kept: stdio sets errno whenever one of these calls fails.
struct StreamErrors {
	int write_errno = 0;
	int read_errno = 0;
};

inline void
keep_reason(int &kept, bool failed)
{
	if (failed && kept == 0)
		kept = errno;
}

// The result of fputs or fprintf: negative where it failed.  The programs
// write with these two alone, standard output's text as well as standard
// error's, as every other stdio call would be one more symbol for the
// loader to bind at start-up.
inline void
wrote(int result, StreamErrors &errors)
{
	keep_reason(errors.write_errno, result < 0);
}

// The streams' error flags are read with ferror_unlocked, for the reason
// read_int reads with getc_unlocked: one thread reads and writes.  Unlike
// ferror, it is inline, not one more symbol to bind at start-up.

// Writes prompt and reads the reply from standard input.  The prompt is
// flushed first: the C library flushes it for us only when standard output
// is a terminal, and in `sum3 | tee log` it is not.
inline int32_t
prompted_read(const char *prompt, StreamErrors &errors)
{
	wrote(fputs(prompt, stdout), errors);
	wrote(fflush(stdout), errors);
	const int32_t value = read_int(stdin);
	keep_reason(errors.read_errno, ferror_unlocked(stdin) != 0);
	return value;
}

// Closes standard output, which writes the result text and is where an
// error that only close(2) sees comes out; then reports the first failure
// on standard error, after all the output, and returns the exit status.
// The streams' own state says whether they failed; the reasons kept say
// why.  Where both failed only the write error is named.  End of input and
// text that is not a number are not failures.
//
// Standard input stays open: at exit the C library gives back to a
// seekable input what it had buffered but not read, so the next reader of
// a file starts right after the last value.
inline int
close_streams(const char *progname, StreamErrors errors)
{
	const bool failed_before = ferror_unlocked(stdout) != 0;
	const bool close_failed = fclose(stdout) == EOF;
	keep_reason(errors.write_errno, close_failed);

	const char *failed = nullptr;
	int reason = 0;
	if (failed_before || close_failed) {
		failed = "write error";
		reason = errors.write_errno;
	} else if (ferror_unlocked(stdin) != 0) {
		failed = "read error";
		reason = errors.read_errno;
	} else {
		return 0;
	}
	// glibc's %m prints strerror(errno), and spares binding strerror at
	// start-up; ISO C++ has no %m, which -Wpedantic says, for this line
	// alone.
	errno = reason;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
	fprintf(stderr, "%s: %s: %m\n", progname, failed);
#pragma GCC diagnostic pop
	return 1;
}

#endif
