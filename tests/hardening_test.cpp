// The release binaries keep the protections they are built with.  Each
// check names what a change has lost.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "process.h"

namespace {

std::string
readelf(const std::string &option, const std::string &binary)
{
	const Outcome o = run(READELF_PATH, {.args = {"-W", option, binary}});
	EXPECT_EQ(o.exit_code, 0) << o.err;
	return o.out;
}

bool
has(const std::string &text, const std::string &pattern)
{
	return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

TEST(Hardening, ReleaseBinariesLoadOnlyLibcAndKeepTheirProtections)
{
#ifndef HARDENED
	GTEST_SKIP() << "only the release build is hardened";
#endif
	for (const std::string binary : {SUM3_PATH, MINUS7_PATH}) {
		SCOPED_TRACE(binary);
		const std::string dynamic = readelf("--dynamic", binary);
		const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
		for (std::sregex_iterator i(dynamic.begin(), dynamic.end(), needed), end; i != end;
		     ++i)
			EXPECT_EQ((*i)[1].str(), "libc.so.6") << "needs a library besides libc";
		EXPECT_TRUE(has(dynamic, R"(\(NEEDED\)\s+Shared library: \[libc\.so\.6\])"))
		        << "no NEEDED entry for libc.so.6";
		EXPECT_TRUE(has(dynamic, R"(\(FLAGS_1\)\s+Flags:.* PIE)")) << "not PIE";
		EXPECT_TRUE(has(dynamic, R"(\(FLAGS_1\)\s+Flags:.* NOW)") ||
		            has(dynamic, R"(\(FLAGS\)\s+.*BIND_NOW)"))
		        << "no immediate binding (-z now)";

		const std::string header = readelf("--file-header", binary);
		EXPECT_TRUE(has(header, R"(Type:\s+DYN)")) << "not position-independent";

		const std::string segments = readelf("--segments", binary);
		EXPECT_TRUE(has(segments, R"(^\s+GNU_RELRO\s)")) << "no RELRO segment (-z relro)";
		EXPECT_TRUE(has(segments, R"(^\s+GNU_STACK\s.*\sRW \s)"))
		        << "no GNU_STACK segment, or an executable stack";

		const std::string symbols = readelf("--dyn-syms", binary);
		EXPECT_TRUE(has(symbols, R"(\s__printf_chk@)")) << "printf not fortified";
	}
}

} // namespace
