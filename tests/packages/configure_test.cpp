// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The programs configured with a user's own flags for a configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools.h"

namespace {

// A user's flags for a configuration are kept, and every optimised
// configuration is hardened alike on top of them.
TEST(Configure, HardensAroundTheUsersFlags)
{
	struct Configuration {
		std::string type;
		std::vector<std::string> options;
		std::vector<std::string> flags; // looked for in sum3's compile command
	};
	const std::vector<std::string> hardening = {"-D_FORTIFY_SOURCE=2",
	                                            "-fstack-protector-strong"};
	const std::vector<Configuration> configurations = {
	        {"Release", {"-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DUSERS_OWN"}, {"-O1 -DUSERS_OWN"}},
	        {"Release", {}, {"-O2 -DNDEBUG"}},
	        {"RelWithDebInfo", {}, {}},
	        {"MinSizeRel", {"-DCMAKE_CXX_FLAGS_MINSIZEREL=-Os -DUSERS_OWN"}, {"-DUSERS_OWN"}},
	};
	for (const Configuration &c : configurations) {
		SCOPED_TRACE(c.type);
		const TempDir build;
		std::vector<std::string> args = {"-S",
		                                 SOURCE_DIR,
		                                 "-B",
		                                 build.path(),
		                                 "-G",
		                                 "Ninja",
		                                 suites_compiler,
		                                 "-DBUILD_TESTING=OFF",
		                                 "-DCMAKE_BUILD_TYPE=" + c.type};
		args.insert(args.end(), c.options.begin(), c.options.end());
		tool(CMAKE_PATH, args);
		const std::string command = compile_command(build.path(), "sum3/main.cpp");
		ASSERT_NE(command, "") << "no compile command for sum3";
		std::vector<std::string> wanted = c.flags;
		wanted.insert(wanted.end(), hardening.begin(), hardening.end());
		for (const std::string &flag : wanted)
			EXPECT_NE(command.find(flag), std::string::npos) << "no " << flag;
	}
}

} // namespace
