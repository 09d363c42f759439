// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// writes N: makes N write(2) calls of one byte each to standard output, and
// reads nothing.  The measuring launcher's count of write calls is checked
// against it.
#include <cstdlib>
#include <unistd.h>

// main's parameters are the language's to declare, not cppcheck's to make const.
int
main(int argc, char *argv[]) // cppcheck-suppress constParameter
{
	if (argc != 2)
		return 2;
	const long count = strtol(argv[1], nullptr, 10);
	for (long i = 0; i < count; ++i)
		if (write(1, "w", 1) != 1)
			return 1;
	return 0;
}
