// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The packages and the source release as the README makes them, with its
// own commands, in a copy of the sources as a user has them.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "tools.h"

namespace {

// The sources as a user gets them, in dir/name: a clone of the last commit
// where these are a clone, else a copy of the unpacked release without its
// build folder.
fs::path
user_sources(const fs::path &dir, const std::string &name = "source")
{
	const fs::path source = dir / name;
	if (fs::exists(SOURCE_DIR "/.git")) {
		tool(GIT_PATH, {"clone", "--quiet", "--no-hardlinks", SOURCE_DIR, source});
		return source;
	}
	fs::create_directory(source);
	for (const fs::directory_entry &e : fs::directory_iterator(SOURCE_DIR))
		if (e.path().filename() != "build")
			fs::copy(e.path(), source / e.path().filename(),
			         fs::copy_options::recursive);
	return source;
}

// A tree of files from the last commit and nothing else: no git, and no
// recorded date.
fs::path
undated_sources(const fs::path &dir)
{
	const fs::path source = user_sources(dir, "clone");
	const fs::path undated = dir / "source";
	fs::create_directory(undated);
	if (fs::exists(source / ".git")) {
		shell(GIT_PATH " -C '" + source.string() + "' archive HEAD | tar -x -C '" +
		      undated.string() + "'");
	} else {
		fs::copy(source, undated, fs::copy_options::recursive);
		fs::remove(undated / "SOURCE_DATE_EPOCH");
	}
	return undated;
}

// A command of the README's, in folder, where the caller gives no date.
Outcome
readme_command(const std::vector<std::string> &command, const fs::path &folder)
{
	std::vector<std::string> args = {"-u", "SOURCE_DATE_EPOCH"};
	args.insert(args.end(), command.begin(), command.end());
	return run("/usr/bin/env", {.args = args, .directory = folder});
}

// Packing a tree that has no date of its own stamps the time of its build,
// says that the packages will not be reproducible, and makes them however
// long after the build it packs.
TEST(Package, ATreeWithNoDateIsStampedWithItsBuildsTimeAndSaysSo)
{
	const TempDir dir;
	const fs::path source = undated_sources(dir.path());
	ASSERT_FALSE(fs::exists(source / ".git"));
	ASSERT_FALSE(fs::exists(source / "SOURCE_DATE_EPOCH"));
	const fs::path build = source / "build/release";
	const Outcome configured = readme_command({CMAKE_PATH, "--preset", "release"}, source);
	ASSERT_EQ(configured.exit_code, 0) << configured.out << configured.err;
	const Outcome built = readme_command({CMAKE_PATH, "--build", build}, source);
	ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
	const std::string warning = "will not be reproducible";
	EXPECT_NE(folded(built.out).find(warning), std::string::npos) << built.out;

	// A packer comes to it later: the second the build was stamped with
	// is over.
	const long long stamped = std::stoll(contents_of(build / "source-date-epoch"));
	while (std::time(nullptr) <= stamped) {
		const timespec a_tenth = {0, 100'000'000};
		nanosleep(&a_tenth, nullptr);
	}
	const Outcome packed = readme_command({CPACK_PATH, "-G", "DEB"}, build);
	EXPECT_EQ(packed.exit_code, 0) << packed.out << packed.err;
	EXPECT_NE(folded(packed.err).find(warning), std::string::npos) << packed.err;
	const std::string data = shell(DPKG_DEB_PATH " --fsys-tarfile '" +
	                               made(build, ".deb").string() + "' | tar -tv --full-time");
	EXPECT_NE(data.find(" ./usr/bin/sum3"), std::string::npos) << data;
}

} // namespace
