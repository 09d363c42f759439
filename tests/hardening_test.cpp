// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The binaries are built for the architecture asked for and keep the
// protections they are built with, in every configuration, and printf is
// fortified wherever the flags ask for it.  Each check names what a change
// has lost.  They judge the build whose facts they read, their own or the
// one HARDENING_FACTS names, which need not have built them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <elf.h>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "build_paths.h"
#include "elf_facts.h"
#include "read_int.h"

namespace {

// What a build's configuration wrote of it: its programs, the flags that
// reached the compiler, and what those flags make of the build.
struct BuildFacts {
	std::vector<std::string> binaries;
	std::string flags;
	bool fortified = false;
	std::string printf_not_fortified; // why, where this compiler does not
	bool stdio_inline = false;
	bool sanitized = false;
	bool coverage_counts = false;
};

// The facts of the build that HARDENING_FACTS names, else of these tests'
// own; a file that cannot be read, or that lacks a fact, fails the test.
BuildFacts
read_facts()
{
	const char *named = std::getenv("HARDENING_FACTS");
	const std::string path = named != nullptr ? named : build_paths::hardening_facts;
	std::ifstream in(path);
	if (!in)
		throw std::runtime_error("cannot read the build's facts, " + path);
	std::map<std::string, std::string> facts;
	for (std::string line; std::getline(in, line);) {
		const std::size_t space = line.find(' ');
		facts[line.substr(0, space)] =
		        space == std::string::npos ? "" : line.substr(space + 1);
	}
	const auto fact = [&](const std::string &name) {
		const auto found = facts.find(name);
		if (found == facts.end())
			throw std::runtime_error(path + " gives no " + name);
		return found->second;
	};
	return {.binaries = {fact("sum3"), fact("minus7")},
	        .flags = fact("flags"),
	        .fortified = fact("fortified") == "1",
	        .printf_not_fortified = fact("printf_not_fortified"),
	        .stdio_inline = fact("stdio_inline") == "1",
	        .sanitized = fact("sanitized") == "1",
	        .coverage_counts = fact("coverage_counts") == "1"};
}

const BuildFacts &
build()
{
	static const BuildFacts facts = read_facts();
	return facts;
}

bool
has_symbol(const ElfFacts &facts, const std::string &name)
{
	return std::find(facts.dynamic_symbols.begin(), facts.dynamic_symbols.end(), name) !=
	       facts.dynamic_symbols.end();
}

// libc alone, and on the architectures whose ABI keeps the stack
// protector's guard in the dynamic loader (__stack_chk_guard, as on arm64,
// armhf, mips64el and riscv64, rather than in the thread's control block),
// the loader too, as the binary names it in PT_INTERP.
std::vector<std::string>
libraries_expected(const ElfFacts &elf)
{
	std::vector<std::string> expected = {"libc.so.6"};
	if (has_symbol(elf, "__stack_chk_guard"))
		expected.push_back(elf.interpreter.substr(elf.interpreter.rfind('/') + 1));
	std::sort(expected.begin(), expected.end());
	return expected;
}

// What a program built for each of Debian's architectures says in its ELF
// header: class, byte order, machine, the ABI's flags (soft or hard float,
// the PowerPC ELF ABI, RISC-V's double-float lp64d, MIPS's n64 PIC) and the
// dynamic loader that Debian's port names.  A build made with a
// neighbour's compiler, armel's by armhf's, differs here.
struct Target {
	std::string_view arch;
	bool elf64;
	bool big_endian;
	uint16_t machine;
	uint32_t flags;
	std::string_view loader;
};

#ifdef DEBIAN_ARCH
constexpr Target targets[] = {
        {"arm64", true, false, EM_AARCH64, 0x0, "/lib/ld-linux-aarch64.so.1"},
        {"armel", false, false, EM_ARM, 0x5000200, "/lib/ld-linux.so.3"},
        {"armhf", false, false, EM_ARM, 0x5000400, "/lib/ld-linux-armhf.so.3"},
        {"i386", false, false, EM_386, 0x0, "/lib/ld-linux.so.2"},
        {"mips64el", true, false, EM_MIPS, 0x80000007, "/lib64/ld.so.1"},
        {"ppc64el", true, false, EM_PPC64, 0x2, "/lib64/ld64.so.2"},
        {"riscv64", true, false, EM_RISCV, 0x5, "/lib/ld-linux-riscv64-lp64d.so.1"},
        {"s390x", true, true, EM_S390, 0x0, "/lib/ld64.so.1"},
};
#endif

// A cross build's programs are held to its Debian architecture's row; a
// build for this machine's to the facts of the tests' own binary, which
// the same compiler made for it.
TEST(Hardening, AreBuiltForTheArchitecture)
{
#ifdef DEBIAN_ARCH
	const std::string_view arch = DEBIAN_ARCH;
	const Target *wanted = std::find_if(std::begin(targets), std::end(targets),
	                                    [&](const Target &t) { return t.arch == arch; });
	ASSERT_NE(wanted, std::end(targets))
	        << "no ELF facts known for the architecture \"" << arch << "\"";
	const Target target = *wanted;
#else
	const ElfFacts self = read_elf("/proc/self/exe");
	const Target target = {"this machine's", self.elf64,        self.big_endian,
	                       self.machine,     self.header_flags, self.interpreter};
#endif
	for (const std::string &binary : build().binaries) {
		SCOPED_TRACE(binary);
		const ElfFacts elf = read_elf(binary);
		EXPECT_EQ(elf.elf64, target.elf64) << "not of " << target.arch << " ELF class";
		EXPECT_EQ(elf.big_endian, target.big_endian)
		        << "not in " << target.arch << " byte order";
		EXPECT_EQ(elf.machine, target.machine) << "not for " << target.arch << " machine";
		EXPECT_EQ(elf.header_flags, target.flags) << "not of " << target.arch << " ABI";
		EXPECT_EQ(elf.interpreter, target.loader)
		        << "not " << target.arch << " dynamic loader";
	}
}

TEST(Hardening, LoadOnlyLibcAndAreProtected)
{
	// The sanitizers' build loads their run-time libraries too.
	const bool sanitized = build().sanitized;
	for (const std::string &binary : build().binaries) {
		SCOPED_TRACE(binary);
		const ElfFacts elf = read_elf(binary);
		std::vector<std::string> needed = elf.needed;
		std::sort(needed.begin(), needed.end());
		if (!sanitized) {
			EXPECT_EQ(needed, libraries_expected(elf))
			        << "needs a library besides libc (and the loader where the stack "
			           "guard lives there), or not libc";
		}
		EXPECT_TRUE(elf.shared_object_type) << "not position-independent";
		EXPECT_TRUE((elf.flags_1 & DF_1_PIE) != 0) << "not PIE";
		EXPECT_TRUE((elf.flags_1 & DF_1_NOW) != 0 || (elf.flags & DF_BIND_NOW) != 0)
		        << "no immediate binding (-z now)";
		EXPECT_TRUE(elf.relro_segment) << "no RELRO segment (-z relro)";
		EXPECT_TRUE(elf.stack_segment) << "no GNU_STACK segment";
		EXPECT_FALSE(elf.stack_executable) << "an executable stack (-z noexecstack)";
	}
}

// The symbols the loader may bind at start-up: each costs every run, which
// is why the read routine and close_streams spare ungetc, ferror and
// strerror.  printf is any of its fortified forms or none; where glibc's
// headers give no inline functions (an unoptimised build), getc_unlocked
// and ferror_unlocked are calls, and the portable read routine calls ungetc.
std::set<std::string>
imports_allowed()
{
	// The programs' own calls and the streams they name.
	std::set<std::string> allowed = {"fputs",         "fflush",           "fclose",
	                                 "__uflow",       "__errno_location", "fprintf",
	                                 "__fprintf_chk", "__vfprintf_chk"};
	allowed.insert({"stdin", "stdout", "stderr"});
	// The start files', the stack protector's and arm's unwinder's.
	allowed.insert({"__libc_start_main", "__cxa_finalize", "__gmon_start__",
	                "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable"});
	allowed.insert({"__stack_chk_fail", "__stack_chk_guard", "abort"});
	if (!build().stdio_inline)
		allowed.insert({"getc_unlocked", "ferror_unlocked"});
	if (!read_int_reads_in_bulk)
		allowed.insert("ungetc");
	return allowed;
}

TEST(Hardening, ImportOnlyTheSymbolsTheyMean)
{
	if (build().sanitized || build().coverage_counts)
		GTEST_SKIP() << "the sanitizers' and the coverage counters' run-time call the C "
		                "library for themselves";
	const std::set<std::string> allowed = imports_allowed();
	for (const std::string &binary : build().binaries) {
		SCOPED_TRACE(binary);
		const ElfFacts elf = read_elf(binary);
		EXPECT_FALSE(elf.imported_symbols.empty()) << "no imported symbol read";
		for (const std::string &name : elf.imported_symbols)
			EXPECT_TRUE(allowed.contains(name))
			        << "imports " << name << ", one more symbol to bind at start-up";
	}
}

// glibc fortifies printf and fprintf through __printf_chk and
// __fprintf_chk, or, as glibc 2.41 does for clang++, through their v
// forms; any of them is the fortified call, at _FORTIFY_SOURCE=2 and 3
// alike.
TEST(Hardening, UseTheFortifiedPrintf)
{
	if (!build().fortified)
		GTEST_SKIP()
		        << "the flags do not both optimise and define _FORTIFY_SOURCE above 0: "
		        << build().flags;
	if (!build().printf_not_fortified.empty())
		GTEST_SKIP() << "printf is not fortified with this compiler: "
		             << build().printf_not_fortified;
	for (const std::string &binary : build().binaries) {
		SCOPED_TRACE(binary);
		const ElfFacts elf = read_elf(binary);
		EXPECT_TRUE(has_symbol(elf, "__printf_chk") || has_symbol(elf, "__vprintf_chk") ||
		            has_symbol(elf, "__fprintf_chk") || has_symbol(elf, "__vfprintf_chk"))
		        << "printf not fortified";
		for (const char *plain : {"printf", "vprintf", "fprintf", "vfprintf"})
			EXPECT_FALSE(has_symbol(elf, plain))
			        << "a " << plain << " left unfortified";
	}
}

} // namespace
