// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// allocate MIB: takes MIB mebibytes, touches every page and gives them back
// before it exits, so that only a high-water mark still shows them.  The
// measuring launcher's peak is checked against it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

// main's parameters are the language's to declare, not cppcheck's to make const.
int
main(int argc, char *argv[]) // cppcheck-suppress constParameter
{
	if (argc != 2) {
		fputs("usage: allocate mebibytes\n", stderr);
		return 2;
	}
	const size_t size = strtoul(argv[1], nullptr, 10) << 20;
	if (size == 0)
		return 0;
	// volatile, so that the compiler keeps the pages it cannot see read.
	auto *block = static_cast<volatile char *>(malloc(size));
	if (block == nullptr) {
		perror("allocate");
		return 1;
	}
	for (size_t i = 0; i < size; i += 4096)
		block[i] = 1;
	free(const_cast<char *>(block));
	return 0;
}
