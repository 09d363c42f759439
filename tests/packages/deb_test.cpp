// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The Debian package of the suite's own build: what it holds and carries,
// and what lintian says of it.
#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "tools.h"

namespace {

TEST(Package, DebianHoldsTheFilesAndRuns)
{
	const TempDir out;
	const fs::path deb = package("DEB", out.path(), ".deb");
	ASSERT_FALSE(deb.empty());

	const std::string listing = tool(DPKG_DEB_PATH, {"--contents", deb});
	for (const char *file :
	     {"./usr/bin/sum3", "./usr/bin/minus7", "./usr/share/man/man1/sum3.1.gz",
	      "./usr/share/man/man1/minus7.1.gz", "./usr/share/doc/sum3-minus7/copyright",
	      "./usr/share/doc/sum3-minus7/changelog.gz"})
		EXPECT_NE(listing.find(file), std::string::npos) << file << " not in the package";

	EXPECT_EQ(tool(DPKG_DEB_PATH, {"--field", deb, "Package"}), "sum3-minus7\n");
	EXPECT_EQ(tool(DPKG_DEB_PATH, {"--field", deb, "Version"}), PROJECT_VERSION "\n");
	EXPECT_NE(tool(DPKG_DEB_PATH, {"--field", deb, "Depends"}).find("libc6 (>= "),
	          std::string::npos);
	EXPECT_NE(tool(DPKG_DEB_PATH, {"--field", deb, "Maintainer"}).find('<'), std::string::npos);
	// The name the README tells users to install.
	std::string arch = tool(DPKG_DEB_PATH, {"--field", deb, "Architecture"});
	arch.pop_back();
	EXPECT_EQ(deb.filename(), "sum3-minus7_" PROJECT_VERSION "_" + arch + ".deb");

	const fs::path root = out.path() / "root";
	tool(DPKG_DEB_PATH, {"--extract", deb, root});
	expect_programs_work(root / "usr/bin");
	const std::string copyright = contents_of(root / "usr/share/doc/sum3-minus7/copyright");
	EXPECT_NE(copyright.find("\nLicense: MIT\n Permission is hereby granted"),
	          std::string::npos)
	        << copyright;
	// lintian lets through what a strict reader of the format refuses.
	tool(PYTHON3_PATH, {"-c",
	                    "import sys, debian.copyright\n"
	                    "debian.copyright.Copyright(open(sys.argv[1]), strict=True)",
	                    root / "usr/share/doc/sum3-minus7/copyright"});
	const std::string changelog =
	        tool("/bin/gzip", {"-dc", root / "usr/share/doc/sum3-minus7/changelog.gz"});
	EXPECT_EQ(changelog.rfind("sum3-minus7 (" PROJECT_VERSION ") ", 0), 0) << changelog;
}

// What a Debian maintainer runs on a package: every tag, the pedantic and
// the merely informative ones too.
TEST(Package, DebianPassesLintianWithEveryTag)
{
	const TempDir out;
	const fs::path deb = package("DEB", out.path(), ".deb");
	ASSERT_FALSE(deb.empty());
	const Outcome o = lintian(deb, out.path());
	EXPECT_EQ(o.exit_code, 0) << o.err;
	std::string expected;
#if !defined(FORTIFIED) || defined(PRINTF_NOT_FORTIFIED)
	// printf is not fortified where the flags do not ask for it, or where
	// the compiler cannot, as the hardening test says; the packages that
	// ship are built optimised, with GCC.
	expected = "I: sum3-minus7: hardening-no-fortify-functions [usr/bin/minus7]\n"
	           "I: sum3-minus7: hardening-no-fortify-functions [usr/bin/sum3]\n";
#endif
	EXPECT_EQ(o.out, expected);
}

} // namespace
