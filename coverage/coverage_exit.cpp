// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Linked into the programs and the launcher in the coverage builds alone,
// where gcov or clang's profile runtime writes the counts at exit, once
// the program is done.  This keeps that writer from the tests' faults: a
// limit on the size of the files the program may write would stop it
// growing its own files, and with standard output closed it would open
// them on descriptor 1, whose calls the fault injector counts and fails.
#include <fcntl.h>
#include <sys/resource.h>

#ifdef __LLVM_INSTR_PROFILE_GENERATE
// Defined here, it keeps the profile runtime from writing from a handler of
// its own at exit, which would run before any destructor: the destructor
// below has it write instead.
extern "C" {
int __llvm_profile_runtime = 0;
void __llvm_profile_initialize_file(void);
int __llvm_profile_write_file(void);
}
#endif

namespace {

// gcov writes from a destructor of a priority kept for the compiler's own,
// below 101, and destructors run from the highest number down.
__attribute__((destructor(101))) void
make_room_for_the_counts()
{
	// The program ran under the soft limit; the harness leaves the hard
	// one open.
	rlimit fsize{};
	if (getrlimit(RLIMIT_FSIZE, &fsize) == 0) {
		fsize.rlim_cur = fsize.rlim_max;
		setrlimit(RLIMIT_FSIZE, &fsize);
	}
	if (fcntl(1, F_GETFD) == -1)
		open("/dev/null", O_WRONLY);
#ifdef __LLVM_INSTR_PROFILE_GENERATE
	__llvm_profile_initialize_file();
	__llvm_profile_write_file();
#endif
}

} // namespace
