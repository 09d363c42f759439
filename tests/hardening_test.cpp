// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The release binaries keep the protections they are built with.  Each
// check names what a change has lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <elf.h>
#include <string>

#include "elf_facts.h"

namespace {

const std::string binaries[] = {SUM3_PATH, MINUS7_PATH};

bool
has_symbol(const ElfFacts &facts, const std::string &name)
{
	return std::find(facts.dynamic_symbols.begin(), facts.dynamic_symbols.end(), name) !=
	       facts.dynamic_symbols.end();
}

TEST(Hardening, ReleaseBinariesLoadOnlyLibcAndKeepTheirProtections)
{
#ifndef HARDENED
	GTEST_SKIP() << "only the optimised builds are hardened";
#endif
	for (const std::string &binary : binaries) {
		SCOPED_TRACE(binary);
		const ElfFacts elf = read_elf(binary);
		EXPECT_EQ(elf.needed, std::vector<std::string>{"libc.so.6"})
		        << "needs a library besides libc, or not libc";
		EXPECT_TRUE(elf.shared_object_type) << "not position-independent";
		EXPECT_TRUE((elf.flags_1 & DF_1_PIE) != 0) << "not PIE";
		EXPECT_TRUE((elf.flags_1 & DF_1_NOW) != 0 || (elf.flags & DF_BIND_NOW) != 0)
		        << "no immediate binding (-z now)";
		EXPECT_TRUE(elf.relro_segment) << "no RELRO segment (-z relro)";
		EXPECT_TRUE(elf.stack_segment) << "no GNU_STACK segment";
		EXPECT_FALSE(elf.stack_executable) << "an executable stack";
	}
}

TEST(Hardening, ReleaseBinariesPrintThroughTheFortifiedPrintf)
{
#ifndef HARDENED
	GTEST_SKIP() << "only the optimised builds are hardened";
#endif
#ifdef PRINTF_NOT_FORTIFIED
	GTEST_SKIP() << "printf is not fortified with this compiler: " PRINTF_NOT_FORTIFIED;
#endif
	for (const std::string &binary : binaries) {
		SCOPED_TRACE(binary);
		const ElfFacts elf = read_elf(binary);
		EXPECT_TRUE(has_symbol(elf, "__printf_chk")) << "printf not fortified";
		EXPECT_FALSE(has_symbol(elf, "printf")) << "a printf left unfortified";
	}
}

} // namespace
