// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The tests' own machinery, which the programs' tests trust: the measuring
// launcher, the owners of descriptors and children, the ELF reader, and
// the folder the tests' files go in.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "build_paths.h"
#include "elf_facts.h"
#include "fd.h"
#include "files.h"
#include "process.h"

namespace {

// A program that took 98 MiB and gave it back before its exit is reported
// with that peak: the launcher reads the high-water mark, not what the
// program holds as it ends.
TEST(Measure, ReportsPeakMemoryGivenBack)
{
	constexpr long mebibytes = 98;
	const Outcome big = run(build_paths::allocate, {.args = {std::to_string(mebibytes)}});
	ASSERT_EQ(big.exit_code, 0) << big.err;
	EXPECT_GE(big.max_rss_kib, mebibytes * 1024);
	const Outcome none = run(build_paths::allocate, {.args = {"0"}});
	ASSERT_EQ(none.exit_code, 0) << none.err;
	EXPECT_LT(none.max_rss_kib, big.max_rss_kib / 2);
}

// The launcher counts a program's write calls, not its reads: the loader
// and the C library read at start-up and write nothing.
TEST(Measure, CountsTheProgramsWriteCalls)
{
#ifdef COVERAGE_COUNTS
	GTEST_SKIP() << "a coverage build writes its counts as it exits";
#endif
	for (const std::size_t writes : {0U, 7U}) {
		SCOPED_TRACE(std::to_string(writes) + " write calls");
		const Outcome o = run(build_paths::writes, {.args = {std::to_string(writes)}});
		ASSERT_EQ(o.exit_code, 0) << o.err;
		if (o.write_calls == -1)
			GTEST_SKIP()
			        << "this kernel keeps no count of a process's calls (/proc/PID/io)";
		EXPECT_EQ(o.out, std::string(writes, 'w'));
		EXPECT_EQ(o.write_calls, static_cast<long long>(writes));
	}
}

Pipe
nonblocking_pipe()
{
	int fds[2] = {-1, -1};
	check_call(pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0, "pipe2");
	return {Fd(fds[0]), Fd(fds[1])};
}

// Whether every descriptor of the pipe's writing end is closed: its reader
// then reads the end of the file rather than finding nothing yet.
bool
writer_closed(const Fd &reader)
{
	char byte = 0;
	return read(reader.get(), &byte, 1) == 0;
}

TEST(Fd, ClosesOnceAndHandsOnWhenMoved)
{
	Pipe first = nonblocking_pipe();
	const int number = first.writer.get();
	Fd moved(std::move(first.writer));
	EXPECT_EQ(first.writer.get(), -1);
	EXPECT_FALSE(first.writer);
	EXPECT_EQ(moved.get(), number);
	EXPECT_FALSE(writer_closed(first.reader));

	// Assigned over, it closes the one it held.
	Pipe second = nonblocking_pipe();
	moved = std::move(second.writer);
	EXPECT_TRUE(writer_closed(first.reader)) << "a descriptor leaked on a move";
	EXPECT_FALSE(writer_closed(second.reader));
	EXPECT_EQ(second.writer.get(), -1);

	moved.reset();
	EXPECT_TRUE(writer_closed(second.reader));
	EXPECT_FALSE(moved);

	Pipe third = nonblocking_pipe();
	{
		const Fd goes(std::move(third.writer));
	}
	EXPECT_TRUE(writer_closed(third.reader)) << "left open by its destructor";

	Pipe fourth = nonblocking_pipe();
	const Fd kept(fourth.writer.release());
	EXPECT_FALSE(fourth.writer);
	EXPECT_FALSE(writer_closed(fourth.reader)) << "closed on release";
}

// A child that waits for input that never comes, and that says so on
// report where it runs out its own time, which only an owner that never
// killed it would let happen.
pid_t
waiting_child(const Fd &report)
{
	const pid_t pid = fork();
	check_call(pid >= 0, "fork");
	if (pid == 0) {
		static int report_fd = -1;
		report_fd = report.get();
		signal(SIGALRM, [](int) {
			[[maybe_unused]] const ssize_t written = write(report_fd, "!", 1);
			_exit(0);
		});
		alarm(20);
		for (;;)
			pause();
	}
	return pid;
}

// Whether pid, a child of this process, has been reaped.
bool
reaped(pid_t pid)
{
	return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(Child, KillsAndReapsWhenGoneOrAssigned)
{
	Pipe report = nonblocking_pipe();
	const pid_t first = waiting_child(report.writer);
	{
		Child owner(first);
		Child moved(std::move(owner));
		// What a child moved from holds is what is tested: were it still
		// the owner, this would wait out the child's 20 seconds.
		EXPECT_EQ(owner.wait(), -1); // NOLINT(bugprone-use-after-move)
	}
	EXPECT_TRUE(reaped(first)) << "a child left running or a zombie by its owner";

	const pid_t second = waiting_child(report.writer);
	const pid_t third = waiting_child(report.writer);
	Child owner(second);
	owner = Child(third);
	EXPECT_TRUE(reaped(second)) << "a child assigned over was not killed";
	kill(third, SIGKILL);
	EXPECT_EQ(exit_code_of(owner.wait()), 128 + SIGKILL) << "the child assigned is not owned";
	EXPECT_EQ(owner.wait(), -1) << "a child waited for is still owned";

	report.writer.reset();
	char byte = 0;
	EXPECT_EQ(read(report.reader.get(), &byte, 1), 0) << "a child ran out its own time";
}

std::string
bytes_of(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether pid is gone, or left a zombie that nothing reaps: where the
// machine's first process does not reap, the dead stay in the table.
bool
ended(pid_t pid)
{
	// Read with read(2), not a stream: a process that goes between the
	// open and the read fails the read with ESRCH, which a stream throws.
	const std::string path = "/proc/" + std::to_string(pid) + "/stat";
	const Fd file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
	if (!file)
		return true;
	char bytes[512];
	const ssize_t n = read(file.get(), bytes, sizeof bytes);
	if (n <= 0)
		return true;
	const std::string stat(bytes, static_cast<std::size_t>(n));
	const std::size_t close_paren = stat.rfind(')');
	return close_paren == std::string::npos || stat.compare(close_paren + 2, 1, "Z") == 0;
}

// The IDs of a sleeper and its child, written to a file of their own:
// sleeper.cpp.  The sleeper writes what it is given to a terminal, where a
// run awaits "the prompt".
struct Sleeper {
	std::string pids = temp_folder() + "/pids-XXXXXX";
	Fd file{mkostemp(pids.data(), O_CLOEXEC)};
	pid_t program = 0;
	pid_t child = 0;

	Sleeper()
	{
		check_call(bool(file), "mkostemp");
	}
	Sleeper(const Sleeper &) = delete;
	Sleeper &operator=(const Sleeper &) = delete;
	~Sleeper()
	{
		unlink(pids.c_str());
		// Whatever a failed check left running.
		for (const pid_t pid : {child, program})
			if (pid > 0 && !ended(pid))
				kill(pid, SIGKILL);
	}

	Run how(const std::string &written) const
	{
		return {.source = Source::terminal,
		        .sink = Sink::terminal,
		        .args = {pids, written},
		        .replies = {{"the prompt", "\n"}}};
	}

	// Whether both came and are gone, within a few seconds.
	bool started_and_ended()
	{
		std::istringstream(bytes_of(pids)) >> program >> child;
		for (int tries = 0; tries < 10 * 100; ++tries) {
			if (ended(program) && ended(child))
				return true;
			const timespec ten_ms = {0, 10'000'000};
			nanosleep(&ten_ms, nullptr);
		}
		return false;
	}
};

// A test that ctest kills at its timeout gets SIGKILL, which it cannot
// catch: what it started through the harness, down to the program's own
// children, must die with it rather than run on with no one waiting.
TEST(Measure, EndsAllWhenTheTestIsKilled)
{
	if (const std::string lacking = lacking_pseudo_terminals(); !lacking.empty())
		GTEST_SKIP() << lacking;
	Sleeper sleeper;
	// What it writes can still become the prompt: the run waits on.
	const ::Run how = sleeper.how("the");
	const pid_t test = fork();
	check_call(test >= 0, "fork");
	if (test == 0) {
		// The test killed part-way: it never gets past run, and ends
		// of itself only where the run went wrong.
		try {
			run(build_paths::sleeper, how);
		} catch (...) {
			_exit(1);
		}
		_exit(0);
	}
	Child playing(test);
	for (int tries = 0; tries < 30 * 100 && bytes_of(sleeper.pids).empty(); ++tries) {
		const timespec ten_ms = {0, 10'000'000};
		nanosleep(&ten_ms, nullptr);
	}
	ASSERT_FALSE(bytes_of(sleeper.pids).empty()) << "the program did not start";
	kill(test, SIGKILL);
	EXPECT_EQ(exit_code_of(playing.wait()), 128 + SIGKILL)
	        << "the run ended before its test was killed";
	EXPECT_TRUE(sleeper.started_and_ended())
	        << "of the program " << sleeper.program << " and its child " << sleeper.child
	        << ", one ran on after its test was killed";
}

// Where a run fails, as on output that is not the prompt awaited, all the
// program started ends with it too.
TEST(Measure, EndsAllWhenARunFails)
{
	if (const std::string lacking = lacking_pseudo_terminals(); !lacking.empty())
		GTEST_SKIP() << lacking;
	Sleeper sleeper;
	EXPECT_THROW(run(build_paths::sleeper, sleeper.how("other")), std::runtime_error);
	EXPECT_TRUE(sleeper.started_and_ended())
	        << "of the program " << sleeper.program << " and its child " << sleeper.child
	        << ", one ran on after the run failed";
}

// Reads bytes as an ELF file, from a file of their own.
ElfFacts
read_elf_bytes(const std::string &bytes)
{
	std::string path = temp_folder() + "/elf-XXXXXX";
	const Fd fd(mkostemp(path.data(), O_CLOEXEC));
	check_call(bool(fd), "mkostemp");
	const bool written =
	        write(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
	try {
		check_call(written, "write");
		ElfFacts facts = read_elf(path);
		unlink(path.c_str());
		return facts;
	} catch (...) {
		unlink(path.c_str());
		throw;
	}
}

// Where the headers of a program built for this machine are, in its byte
// order, and how to move them.
struct Layout {
	std::size_t phoff_field, shoff_field;
	uint64_t program_headers_end, section_headers_end;
	uint64_t section_headers_size;
	std::size_t interp_offset_field; // where PT_INTERP's p_offset is
};

template <typename Ehdr, typename Phdr, typename Shdr>
Layout
layout_of(const std::string &bytes)
{
	Ehdr header;
	std::memcpy(&header, bytes.data(), sizeof header);
	Layout l{offsetof(Ehdr, e_phoff),
	         offsetof(Ehdr, e_shoff),
	         header.e_phoff + uint64_t{header.e_phnum} * header.e_phentsize,
	         header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize,
	         uint64_t{header.e_shnum} * header.e_shentsize,
	         0};
	for (uint64_t i = 0; i < header.e_phnum; ++i) {
		Phdr segment;
		const uint64_t at = header.e_phoff + i * header.e_phentsize;
		std::memcpy(&segment, bytes.data() + at, sizeof segment);
		if (segment.p_type == PT_INTERP)
			l.interp_offset_field =
			        static_cast<std::size_t>(at + offsetof(Phdr, p_offset));
	}
	return l;
}

// Puts value, of the width of that field of the file's class, at offset.
void
patch(std::string &bytes, std::size_t offset, uint64_t value, bool elf64)
{
	if (elf64) {
		std::memcpy(&bytes[offset], &value, sizeof value);
	} else {
		const auto narrow = static_cast<uint32_t>(value);
		std::memcpy(&bytes[offset], &narrow, sizeof narrow);
	}
}

// The reader is handed files cut short anywhere and headers that point
// past the end: each must be refused, and nothing read beyond the file.
TEST(ElfReader, RefusesShortAndMalformedFiles)
{
	const std::string program = bytes_of(build_paths::sum3);
	const ElfFacts whole = read_elf_bytes(program);
	ASSERT_FALSE(whole.interpreter.empty());
	ASSERT_FALSE(whole.dynamic_symbols.empty());
	const bool elf64 = whole.elf64;
	const Layout l = elf64 ? layout_of<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(program)
	                       : layout_of<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(program);
	ASSERT_NE(l.interp_offset_field, 0U);
	const std::size_t header_size = elf64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);

	struct Malformed {
		std::string name;
		std::string bytes;
	};
	std::vector<Malformed> table;
	for (const uint64_t size :
	     {uint64_t{0}, uint64_t{SELFMAG - 1}, uint64_t{EI_NIDENT - 1}, uint64_t{EI_NIDENT},
	      uint64_t{header_size - 1}, l.program_headers_end - 1, l.section_headers_end - 1})
		table.push_back({"cut to " + std::to_string(size) + " bytes",
		                 program.substr(0, static_cast<std::size_t>(size))});
	const auto changed = [&program](std::size_t at, char byte) {
		std::string bytes = program;
		bytes[at] = byte;
		return bytes;
	};
	table.push_back({"no ELF magic", changed(1, 'X')});
	table.push_back({"an unknown class", changed(EI_CLASS, ELFCLASSNONE)});
	table.push_back({"an unknown byte order", changed(EI_DATA, ELFDATANONE)});
	const auto moved = [&](std::size_t field, uint64_t to) {
		std::string bytes = program;
		patch(bytes, field, to, elf64);
		return bytes;
	};
	table.push_back({"program headers past the end", moved(l.phoff_field, program.size())});
	table.push_back({"section headers past the end", moved(l.shoff_field, program.size())});
	table.push_back({"section headers that end one byte past the end",
	                 moved(l.shoff_field, program.size() - l.section_headers_size + 1)});
	table.push_back(
	        {"an interpreter at the very end", moved(l.interp_offset_field, program.size())});
	for (const Malformed &m : table) {
		SCOPED_TRACE(m.name);
		EXPECT_THROW(read_elf_bytes(m.bytes), std::runtime_error);
	}
}

// The tests' temporary files go where the last test looks for any left
// behind: otherwise that check watches a folder that nothing uses.  Only
// ctest sets TMPDIR so, and makes the folder; the binary run by hand, as the
// cross check runs it, uses the caller's.
TEST(Scratch, IsTheTestsTemporaryFolder)
{
	std::string parent = bytes_of("/proc/" + std::to_string(getppid()) + "/comm");
	if (!parent.empty())
		parent.pop_back();
	if (parent != "ctest")
		GTEST_SKIP() << "run by " << parent << ", not by ctest, which sets TMPDIR";
	EXPECT_EQ(temp_folder(), build_paths::scratch) << "TMPDIR is not the scratch folder";
	struct stat folder{};
	EXPECT_EQ(stat(build_paths::scratch, &folder), 0)
	        << build_paths::scratch << ": " << std::strerror(errno);
	EXPECT_TRUE(S_ISDIR(folder.st_mode));
}

} // namespace
