// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The suite as a whole, run by ctest in a build of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "process.h"
#include "tools.h"

namespace {

// A suite killed part-way leaves its files in the scratch folder, and
// never gets to the last test, which removes it: the next run must not
// fail on them.
TEST(Suite, StartsCleanAfterARunKilledPartWay)
{
	const TempDir dir;
	const fs::path build = dir.path() / "build";
	// Configured only: the scratch folder's fixture is cmake -P scripts, and
	// building the suite's binaries would take a minute on two cores.
	tool(CMAKE_PATH,
	     {"-S", SOURCE_DIR, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
	      suites_compiler, "-DBUILD_TESTING=ON", "-DPACKAGE_TESTS=OFF"});
	const fs::path scratch = build / "tests/scratch";
	fs::create_directories(scratch / "package-left");
	std::ofstream(scratch / "process-left") << "left by a killed run\n";
	std::ofstream(scratch / "package-left/file") << "left by a killed run\n";

	const Outcome o =
	        run(CTEST_PATH,
	            {.args = {"--test-dir", build, "--output-on-failure", "-R", "^scratch\\."}});
	EXPECT_EQ(o.exit_code, 0) << o.out;
	// Making the scratch folder, clearing the reports, and the check that
	// the folder is left empty.
	EXPECT_NE(o.out.find(" out of 3\n"), std::string::npos) << o.out;
	EXPECT_FALSE(fs::exists(scratch)) << "the scratch folder was not removed at the end";
}

} // namespace
