// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The source release made of the last commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "same_bytes.h"
#include "tools.h"

namespace {

// The folders of a path, then its name: tar --sort=name writes each
// folder's entries in the order of their names, and a folder before what
// it holds.
std::vector<std::string>
components_of(const std::string &path)
{
	std::vector<std::string> parts;
	std::string part;
	for (const char c : path) {
		if (c == '/') {
			parts.push_back(part);
			part.clear();
		} else {
			part += c;
		}
	}
	if (!part.empty())
		parts.push_back(part);
	return parts;
}

bool
in_name_order(const std::string &a, const std::string &b)
{
	return components_of(a) < components_of(b);
}

// The source release holds the last commit, and the date its packages are
// stamped with, under one top folder, and builds where there is no git.
TEST(SourceRelease, IsTheCommitAndNeedsNoGit)
{
	if (!in_a_clone())
		GTEST_SKIP() << no_clone;
	const BuildsTheLastCommit last_commit;
	const TempDir out;
	tool(CMAKE_PATH,
	     {"-DOUTPUT=" + out.path().string(), "-P", BUILD_DIR "/source-release.cmake"});
	const fs::path tarball = out.path() / "sum3-minus7-" PROJECT_VERSION ".tar.gz";
	ASSERT_TRUE(fs::is_regular_file(tarball)) << "no " << tarball;

	const std::string top = "sum3-minus7-" PROJECT_VERSION "/";
	std::vector<std::string> expected = {top + "SOURCE_DATE_EPOCH"};
	for (const std::string &file :
	     sorted_lines(tool(GIT_PATH, {"ls-tree", "-r", "--name-only", "HEAD"},
	                       {.directory = SOURCE_DIR})))
		expected.push_back(top + file);
	std::sort(expected.begin(), expected.end());
	std::vector<std::string> packed;
	for (const std::string &entry : sorted_lines(tool("/bin/tar", {"-tzf", tarball})))
		if (entry.back() != '/')
			packed.push_back(entry);
	EXPECT_EQ(packed, expected);
	// In the file system's order, the bytes would be the disk's.
	const std::vector<std::string> listed = lines_of(tool("/bin/tar", {"-tzf", tarball}));
	EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), in_name_order))
	        << "the release's entries are not in name order";

	tool("/bin/tar", {"-xzf", tarball, "-C", out.path()});
	const fs::path unpacked = out.path() / top;
	ASSERT_FALSE(fs::exists(unpacked / ".git"));
	EXPECT_EQ(contents_of(unpacked / "SOURCE_DATE_EPOCH"),
	          tool(GIT_PATH, {"log", "-1", "--format=%ct"}, {.directory = SOURCE_DIR}));
	tool(CMAKE_PATH, {"--preset", "release", suites_compiler}, {.directory = unpacked});
	tool(CMAKE_PATH, {"--build", unpacked / "build/release"});
	expect_programs_work(unpacked / "build/release");
}

TEST(SourceRelease, WarnsOfUncommittedChanges)
{
	if (!in_a_clone())
		GTEST_SKIP() << no_clone;
	const Clone clone;
	const std::string committed = contents_of(clone.source / "README.md");
	std::ofstream(clone.source / "README.md", std::ios::app) << "Not committed.\n";
	const Outcome o = run(CMAKE_PATH, {.args = {"--build", ".", "--target", "source_release"},
	                                   .directory = clone.build});
	EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
	EXPECT_NE((o.out + o.err).find("The source release holds the last commit"),
	          std::string::npos)
	        << o.out << o.err;
	const std::string tarball = "sum3-minus7-" PROJECT_VERSION ".tar.gz";
	ASSERT_TRUE(fs::is_regular_file(clone.build / tarball)) << "no " << tarball;
	const std::string packed = shell(
	        "tar -xzOf " + tarball + " sum3-minus7-" PROJECT_VERSION "/README.md", clone.build);
	EXPECT_PRED_FORMAT2(same_bytes, packed, committed)
	        << "the release's README is not the last commit's";
}

// CMake writes a configuration for CPack's own source package whatever the
// project does, which would pack the whole folder, build/ and all.
TEST(SourceRelease, IsNotCPacksToMake)
{
	const Outcome o = run(CPACK_PATH, {.args = {"--config", "CPackSourceConfig.cmake"},
	                                   .directory = BUILD_DIR});
	EXPECT_NE(o.exit_code, 0);
	EXPECT_NE(o.err.find("the source release is made by cmake --workflow --preset source"),
	          std::string::npos)
	        << o.err;
	for (const fs::directory_entry &entry : fs::directory_iterator(BUILD_DIR))
		EXPECT_EQ(entry.path().string().find("-Source."), std::string::npos)
		        << "CPack made " << entry.path();
}

} // namespace
