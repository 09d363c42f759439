// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// sleeper FILE TEXT: starts a child that sleeps a minute, writes its own
// process ID and the child's to FILE, then writes TEXT and waits for a
// line.  The launcher's tests check that neither runs on after a run cut
// short; built for the tests' machine, so that it runs under an emulator
// as the programs do.
#include <cstdio>
#include <unistd.h>

// main's parameters are the language's to declare, not cppcheck's to make const.
int
main(int argc, char *argv[]) // cppcheck-suppress constParameter
{
	if (argc != 3) {
		fputs("usage: sleeper file text\n", stderr);
		return 2;
	}
	const pid_t child = fork();
	if (child < 0) {
		perror("sleeper: fork");
		return 1;
	}
	if (child == 0) {
		// With nothing open, no broken pipe or hung-up terminal ends it.
		for (int fd = 0; fd <= 2; ++fd)
			close(fd);
		sleep(60);
		_exit(0);
	}
	FILE *pids = fopen(argv[1], "we");
	if (pids == nullptr || fprintf(pids, "%d %d\n", getpid(), child) < 0 || fclose(pids) != 0) {
		perror("sleeper: write the process IDs");
		return 1;
	}
	fputs(argv[2], stdout);
	fflush(stdout);
	for (int c = getchar(); c != EOF && c != '\n'; c = getchar())
		;
	return 0;
}
