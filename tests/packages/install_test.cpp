// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The programs installed by CMake into a staging root, where a prefix and
// DESTDIR put them.
#include <gtest/gtest.h>

#include "tools.h"

namespace {

TEST(Install, PutsFilesUnderPrefixAndDestdir)
{
	const TempDir stage;
	tool("/usr/bin/env", {"DESTDIR=" + stage.path().string(), CMAKE_PATH, "--install",
	                      BUILD_DIR, "--prefix", "/opt/sum3-minus7"});
	const fs::path root = stage.path() / "opt/sum3-minus7";
	for (const char *file :
	     {"bin/sum3", "bin/minus7", "share/man/man1/sum3.1.gz", "share/man/man1/minus7.1.gz"})
		EXPECT_TRUE(fs::is_regular_file(root / file)) << file << " not installed";
	expect_programs_work(root / "bin");
}

} // namespace
