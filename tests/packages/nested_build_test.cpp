// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Builds of their own with a distribution's flags as the caller's, which
// hold the flags and run the hardening tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "process.h"
#include "tools.h"

namespace {

// A distribution builds with its own flags: those flags reach the compiler
// as given, nothing is defined twice, the programs build with warnings as
// errors, and the hardening tests judge the build by the flags.  The whole
// suite under Debian's and Fedora's flags, the hardening tests' build
// among it, is run by the distribution builds (lab/distro-build), and
// unoptimised and unfortified, as the noopt row builds, by the coverage
// and sanitize presets: building or running it here again would only
// repeat them.
struct Flags {
	std::string cxx;
	std::string linker;
};

struct Distribution {
	std::string name;
	std::string build_type;
	Flags (*flags)();
	std::string fortify; // the one _FORTIFY_SOURCE that sum3's command holds, if any
};

std::string
dpkg_buildflags(const std::string &which, const std::string &options = "")
{
	std::string flags = tool("/usr/bin/env", {"DEB_BUILD_MAINT_OPTIONS=hardening=+all",
	                                          "DEB_BUILD_OPTIONS=" + options,
	                                          DPKG_BUILDFLAGS_PATH, "--get", which});
	flags.pop_back();
	return flags;
}

// debhelper's: CPPFLAGS go with CXXFLAGS, and the build type is None.
Flags
debian()
{
	return {dpkg_buildflags("CXXFLAGS") + " " + dpkg_buildflags("CPPFLAGS"),
	        dpkg_buildflags("LDFLAGS")};
}

// A build for debugging, which neither optimises nor fortifies.
Flags
debian_noopt()
{
	return {dpkg_buildflags("CXXFLAGS", "noopt") + " " + dpkg_buildflags("CPPFLAGS", "noopt"),
	        dpkg_buildflags("LDFLAGS", "noopt")};
}

Flags
fedora()
{
	return {"-O2 -flto=auto -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS "
	        "-fstack-clash-protection -fcf-protection",
	        "-Wl,-z,relro -Wl,-z,now"};
}

void
PrintTo(const Distribution &d, std::ostream *out)
{
	*out << d.name;
}

// ctest's summary ends with the tests that skipped and why, which the
// build's post-test step reads from the report GoogleTest writes of each
// test, run alone as ctest runs it.
void
expect_skip_listed(const std::string &facts, const std::string &test, const std::string &reason,
                   const fs::path &reports)
{
	const std::string custom =
	        contents_of((fs::path(BUILD_DIR) / "CTestCustom.cmake").string());
	EXPECT_NE(custom.find("CTEST_CUSTOM_POST_TEST"), std::string::npos) << custom;
	EXPECT_NE(custom.find("tests/ctest/skips.cmake"), std::string::npos) << custom;
	tool("/usr/bin/env", {facts, HARDENING_TESTS_PATH, "--gtest_filter=" + test,
	                      "--gtest_output=xml:" + (reports / (test + ".xml")).string()});
	const Outcome listed_skips =
	        run(CMAKE_PATH, {.args = {"-DREPORTS=" + reports.string(), "-P",
	                                  SOURCE_DIR "/tests/ctest/skips.cmake"}});
	EXPECT_EQ(listed_skips.exit_code, 0) << listed_skips.err;
	// CMake's message() writes to standard error.
	const std::string &listing = listed_skips.err;
	const std::string skipped = "Why they were skipped:\n";
	EXPECT_EQ(listing.rfind(skipped, 0), 0U) << listing;
	const std::size_t listed = listing.find("\t" + test + ":\n\t  ");
	ASSERT_NE(listed, std::string::npos) << listing;
	EXPECT_NE(listing.find(reason, listed), std::string::npos) << listing;
}

class DistroFlags : public ::testing::TestWithParam<Distribution> {};

TEST_P(DistroFlags, AreKept)
{
	const Distribution &d = GetParam();
	const Flags flags = d.flags();
	const TempDir dir;
	const fs::path build = dir.path() / "build";
	tool(CMAKE_PATH, {"-S", SOURCE_DIR, "-B", build, "-G", "Ninja", suites_compiler,
	                  "-DCMAKE_BUILD_TYPE=" + d.build_type, "-DCMAKE_CXX_FLAGS=" + flags.cxx,
	                  "-DCMAKE_EXE_LINKER_FLAGS=" + flags.linker, "-DBUILD_TESTING=ON",
	                  "-DPACKAGE_TESTS=OFF", "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON",
	                  "-DTESTS_AS_ONE_UNIT=ON"});
	const std::string command = compile_command(build, "sum3/main.cpp");
	ASSERT_NE(command, "") << "no compile command for sum3";
	EXPECT_NE(command.find(flags.cxx), std::string::npos) << command;
	EXPECT_EQ(command.find("-U_FORTIFY_SOURCE"), std::string::npos) << command;
	const std::size_t fortify = command.find("_FORTIFY_SOURCE");
	if (d.fortify.empty()) {
		EXPECT_EQ(fortify, std::string::npos) << command;
	} else {
		ASSERT_NE(fortify, std::string::npos) << command;
		EXPECT_EQ(command.substr(fortify - 2, d.fortify.size()), d.fortify) << command;
		EXPECT_EQ(command.find("_FORTIFY_SOURCE", fortify + 1), std::string::npos)
		        << command;
	}

	// The programs and the launcher that runs them.
	const std::vector<std::string> build_them = {"--build", build,    "--target",
	                                             "sum3",    "minus7", "measure"};
	const Outcome built = run(CMAKE_PATH, {.args = build_them});
	EXPECT_EQ(built.exit_code, 0) << built.out;
	EXPECT_EQ(built.out.find("warning"), std::string::npos) << built.out;

	// This build's hardening tests judge that build by the facts that its
	// configuration wrote, its flags among them, not its type's name: both
	// run where it is fortified, and the fortify test alone skips where it
	// is not, naming the flags.  ctest takes a test whose output holds
	// GoogleTest's skip mark for skipped, so the inner run's marks are not
	// shown as they are.
	const std::string facts = "HARDENING_FACTS=" + (build / "tests/hardening-facts").string();
	const Outcome judged = run("/usr/bin/env", {.args = {facts, HARDENING_TESTS_PATH}});
	std::string hardening = judged.out;
	for (std::size_t mark = hardening.find("[  SKIPPED ]"); mark != std::string::npos;
	     mark = hardening.find("[  SKIPPED ]", mark))
		hardening.replace(mark, 12, "(skipped)");
	EXPECT_EQ(judged.exit_code, 0) << hardening;
	std::size_t tests = 0;
	for (const std::string &line : lines_of(tool(HARDENING_TESTS_PATH, {"--gtest_list_tests"})))
		if (line.rfind("  ", 0) == 0)
			tests++;
	const std::string all_ran = "[==========] " + std::to_string(tests) + " tests from";
	EXPECT_NE(hardening.find(all_ran), std::string::npos) << hardening;
	EXPECT_NE(hardening.find("[       OK ] Hardening.LoadOnlyLibcAndAreProtected"),
	          std::string::npos)
	        << hardening;
	const std::string fortify_test = "Hardening.UseTheFortifiedPrintf";
#ifdef PRINTF_NOT_FORTIFIED
	// Where this compiler cannot fortify printf, the test says so instead.
	const bool fortifiable = false;
#else
	const bool fortifiable = true;
#endif
	if (d.fortify.empty() || !fortifiable) {
		EXPECT_NE(hardening.find("(skipped) " + fortify_test), std::string::npos)
		        << hardening;
		const std::string reason = d.fortify.empty()
		                                   ? "define _FORTIFY_SOURCE above 0: " + flags.cxx
		                                   : "printf is not fortified with this compiler";
		EXPECT_NE(hardening.find(reason), std::string::npos) << hardening;
		expect_skip_listed(facts, fortify_test, reason, dir.path() / "reports");
	} else {
		EXPECT_NE(hardening.find("[       OK ] " + fortify_test), std::string::npos)
		        << hardening;
	}
}

// Named for what takes their time, a build of their own.
INSTANTIATE_TEST_SUITE_P(
        NestedBuild, DistroFlags,
        ::testing::Values(Distribution{"Debian", "None", debian, "-D_FORTIFY_SOURCE=2"},
                          Distribution{"Noopt", "None", debian_noopt, ""},
                          Distribution{"Fedora", "Release", fedora, "-D_FORTIFY_SOURCE=3"}),
        [](const ::testing::TestParamInfo<Distribution> &row) { return row.param.name; });

} // namespace
