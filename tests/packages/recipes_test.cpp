// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The distributions' recipes name the version that CMakeLists.txt gives
// the project, which a release bumps there first.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tools.h"

namespace {

struct Place {
	std::string file; // under the sources
	std::string what;
	// Where the version is: the first line matching, after the first line
	// that starts with after where that is given; the first group is the
	// upstream version.
	std::string pattern;
	std::string after{};
};

// Each place a recipe holds the version holds PROJECT_VERSION.
TEST(Recipes, CarryTheProjectsVersion)
{
	const std::vector<Place> places = {
	        {"packaging/debian/changelog", "the top entry",
	         R"(^sum3-minus7 \(([^-)]+)-[^)]+\) [a-z-]+; urgency=)"},
	        {"packaging/sum3-minus7.spec", "the Version tag", R"(^Version:\s+(\S+)$)"},
	        {"packaging/sum3-minus7.spec", "the top %changelog entry",
	         R"(^\* .* - ([^- ]+)-[^ ]+$)", "%changelog"},
	};
	for (const Place &p : places) {
		SCOPED_TRACE(p.file + ", " + p.what);
		const std::regex pattern(p.pattern);
		bool looking = p.after.empty();
		std::string version;
		std::string found;
		for (const std::string &line : lines_of(contents_of(SOURCE_DIR "/" + p.file))) {
			if (!looking) {
				looking = line.rfind(p.after, 0) == 0;
				continue;
			}
			std::smatch m;
			if (std::regex_search(line, m, pattern)) {
				version = m[1];
				found = line;
				break;
			}
		}
		ASSERT_FALSE(found.empty()) << "no line matches " << p.pattern;
		EXPECT_EQ(version, PROJECT_VERSION)
		        << "in \"" << found
		        << "\": bump it as CONTRIBUTING's \"Making a release\" says";
	}
}

} // namespace
