// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// sanitizer_faults overflow|read N: adds N to INT_MAX - 1, or reads element
// N of a four-element array on the heap, and prints the result.  N of 2 or
// more is a signed overflow, and N of 4 or more a read past the array's
// end, which a build under the sanitizers must stop; the values are read
// at run time so that no compiler can see the fault coming.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int
main(int argc, char **argv)
{
	if (argc != 3)
		return 2;
	const long n = strtol(argv[2], nullptr, 10);
	if (strcmp(argv[1], "overflow") == 0) {
		const int sum = INT_MAX - 1 + static_cast<int>(n);
		return printf("%d\n", sum) < 0 ? 1 : 0;
	}
	if (strcmp(argv[1], "read") == 0) {
		const int *values = new int[4]();
		const int value = values[n];
		delete[] values;
		return printf("%d\n", value) < 0 ? 1 : 0;
	}
	return 2;
}
