// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The programs' run at the standard streams.  Every step is taken whatever
// the streams do, and one report at the end names the first failure, so
// that a failing stream costs the user none of the output that could go out.
#ifndef STREAMS_H
#define STREAMS_H

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "read_int.h"

// Why each standard stream first failed, as errno said right after the
// failing call, since the calls after it may change errno.  Every call that
// writes is looked at, as any of them may make the write(2) that fails.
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

// The result of a call that writes standard output: negative where it
// failed.  The programs print with fputs and fprintf alone, standard
// error's text as well, as every other stdio call would be one more symbol
// for the loader to bind at start-up.
inline void
wrote(int result, StreamErrors &errors)
{
	keep_reason(errors.write_errno, result < 0);
}

// The prompt is flushed before the read, as the C library does that only
// for a terminal, and in `sum3 | tee log` it must show too.  Error flags are
// read unlocked, as one thread reads and writes; unlike ferror, that is
// inline, not one more symbol to bind at start-up.
inline int32_t
prompted_read(const char *prompt, StreamErrors &errors)
{
	wrote(fputs(prompt, stdout), errors);
	wrote(fflush(stdout), errors);
	const int32_t value = read_int(stdin);
	keep_reason(errors.read_errno, ferror_unlocked(stdin) != 0);
	return value;
}

// Standard input gives back what it read ahead, and standard output is
// closed, as some errors show only at close(2); the report goes out after
// both, last.  Standard input stays open.
inline int
close_streams(const char *progname, StreamErrors errors)
{
	// The next reader of a file starts right after the last value: glibc
	// gives the read-ahead back at exit only to a buffered stream, and a
	// failure there is never seen.  It seeks back here, before stdout's
	// end tells a waiting reader to go on, and takes ESPIPE, a pipe's or a
	// terminal's, for no failure: their read-ahead is gone.  POSIX
	// defines fflush of a seekable input, which ISO C leaves undefined.
	// cppcheck-suppress fflushOnInputStream
	const bool give_back_failed = fflush(stdin) == EOF;
	keep_reason(errors.read_errno, give_back_failed);

	// The flush goes first on its own, so that a failed last write keeps
	// its reason: by fclose's return, errno is the close's.
	wrote(fflush(stdout), errors);
	const bool failed_before = ferror_unlocked(stdout) != 0;
	const bool close_failed = fclose(stdout) == EOF;
	keep_reason(errors.write_errno, close_failed);

	const char *failed = nullptr;
	int reason = 0;
	if (failed_before || close_failed) {
		failed = "write error";
		reason = errors.write_errno;
	} else if (ferror_unlocked(stdin) != 0 || give_back_failed) {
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
