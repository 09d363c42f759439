// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Packing where a tool that the packages need is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "tools.h"

namespace {

// Packing on a machine that lacks a tool stops before anything is made, and
// names the Debian package to install.
TEST(Package, StopsAndNamesEachMissingTool)
{
	struct Missing {
		std::string program;
		std::string package;
		std::string generator;
	};
	const std::vector<Missing> table = {
	        {"dpkg-shlibdeps", "dpkg-dev", "DEB"},
	        {"file", "file", "DEB"},
	        {"strip-nondeterminism", "strip-nondeterminism", "DEB"},
	        {"rpmbuild", "rpm", "RPM"},
	};
	for (const Missing &m : table) {
		SCOPED_TRACE(m.program);
		// A PATH with every program of this machine's but one.
		const TempDir out;
		const fs::path bin = out.path() / "bin";
		fs::create_directory(bin);
		for (const char *dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
			std::error_code ignored;
			for (const fs::directory_entry &e : fs::directory_iterator(dir, ignored))
				if (e.path().filename() != m.program)
					fs::create_symlink(e.path(), bin / e.path().filename(),
					                   ignored);
		}
		const fs::path packages = out.path() / "packages";
		const std::string config = BUILD_DIR "/CPackConfig.cmake";
		const Outcome o = run("/usr/bin/env",
		                      {.args = {"PATH=" + bin.string(), CPACK_PATH, "--config",
		                                config, "-G", m.generator, "-B", packages}});
		EXPECT_NE(o.exit_code, 0);
		EXPECT_NE(folded(o.err).find("install the Debian package " + m.package + "."),
		          std::string::npos)
		        << o.out << o.err;
		std::vector<fs::path> left;
		std::error_code none_made;
		for (const fs::directory_entry &e : fs::directory_iterator(packages, none_made))
			if (e.is_regular_file())
				left.push_back(e.path());
		EXPECT_EQ(left, std::vector<fs::path>{}) << "a package half made";
	}
}

} // namespace
