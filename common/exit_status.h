// How a run ends: the programs run every step whatever the streams do, and
// only at the end ask whether the user got what they were shown.
#ifndef EXIT_STATUS_H
#define EXIT_STATUS_H

#include <cerrno>
#include <cstdio>
#include <cstring>

// Flushes standard output, reports a failed write to it or read from
// standard input on standard error, and returns the exit status.  End of
// input and text that is not a number are not failures.
//
// errno still tells why: a failed write is tried again by this last flush,
// which has the result text to write, and after the last read nothing but
// successful writes has happened.
inline int
exit_status(const char *progname)
{
	const char *failed = nullptr;
	if (fflush(stdout) == EOF || ferror(stdout) != 0)
		failed = "write error";
	else if (ferror(stdin) != 0)
		failed = "read error";
	if (failed == nullptr)
		return 0;
	fprintf(stderr, "%s: %s: %s\n", progname, failed, strerror(errno));
	return 1;
}

#endif
