// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The packages and the source release as the README makes them, with its
// own commands, in a copy of the sources as a user has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "texts.h"
#include "tools.h"

namespace {

// The sources as a user gets them, in dir/name: a clone of the last commit
// where these are a clone, else a copy of the unpacked release without its
// build folder.
fs::path
user_sources(const fs::path &dir, const std::string &name = "source")
{
	fs::path source = dir / name;
	if (in_a_clone()) {
		clone_sources(source);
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
	fs::path undated = dir / "source";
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
TEST(Package, UndatedTreeTakesItsBuildsTime)
{
	const BuildsTheLastCommit last_commit;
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

// The README's way to make the .deb alone, in a build tree made before the
// last commit, stamps that commit's date; without the build, cpack says so.
TEST(Package, RebuildTakesTheNewCommitsDate)
{
	if (!in_a_clone())
		GTEST_SKIP() << no_clone;
	const Clone clone;
	tool("/usr/bin/env", {"-u", "SOURCE_DATE_EPOCH", CMAKE_PATH, "--build", clone.build});
	commit_change(clone.source, 1700000000, 1700000000);
	const Outcome stale =
	        run("/usr/bin/env", {.args = {"-u", "SOURCE_DATE_EPOCH", CPACK_PATH, "-G", "DEB"},
	                             .directory = clone.build});
	EXPECT_NE(stale.exit_code, 0);
	// CMake wraps the message where the build folder's path makes it long.
	EXPECT_NE(folded(stale.err).find("build them again first"), std::string::npos) << stale.err;
	for (const fs::directory_entry &e : fs::directory_iterator(clone.build))
		EXPECT_NE(e.path().extension(), ".deb") << "a package of the old date";

	tool("/usr/bin/env", {"-u", "SOURCE_DATE_EPOCH", CMAKE_PATH, "--build", clone.build});
	tool("/usr/bin/env", {"-u", "SOURCE_DATE_EPOCH", CPACK_PATH, "-G", "DEB"},
	     {.directory = clone.build});
	const fs::path deb = made(clone.build, ".deb");
	const fs::path root = clone.dir.path() / "root";
	tool(DPKG_DEB_PATH, {"--extract", deb, root});
	const std::string changelog =
	        tool("/bin/gzip", {"-dc", root / "usr/share/doc/sum3-minus7/changelog.gz"});
	EXPECT_NE(changelog.find("  Tue, 14 Nov 2023 22:13:20 +0000\n"), std::string::npos)
	        << changelog;
}

// The fields of a line that runs of spaces divide.
std::vector<std::string>
fields_of(const std::string &line)
{
	std::vector<std::string> fields;
	std::size_t at = 0;
	while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
		const std::size_t end = line.find(' ', at);
		fields.push_back(line.substr(at, end - at));
		at = end;
	}
	return fields;
}

void
replace_all(std::string &text, const std::string &from, const std::string &to)
{
	for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
		text.replace(at, from.size(), to);
}

std::string
rpm_query(const fs::path &rpm, const std::string &format)
{
	return query_rpm(rpm, {"--queryformat", format});
}

// What a package test compares of the packages that out holds, in the form
// of tests/packages.txt: the names of the packages made, each package's
// files with their modes and owners, folders included, and its control
// fields or tags.  Sizes and dates are left out, which the compiler and the
// commit change; the version and the architectures are named by
// placeholders.
std::string
package_lists(const fs::path &out)
{
	const fs::path deb = made(out, ".deb");
	const fs::path rpm = made(out, ".rpm");
	std::string lists = "[packages made]\n";
	std::vector<std::string> names;
	for (const fs::directory_entry &e : fs::directory_iterator(out))
		if (e.path().extension() == ".deb" || e.path().extension() == ".rpm")
			names.push_back(e.path().filename());
	std::sort(names.begin(), names.end());
	for (const std::string &name : names)
		lists += name + "\n";

	lists += "[deb contents]\n";
	for (const std::string &line : lines_of(tool(DPKG_DEB_PATH, {"--contents", deb}))) {
		// mode, owner, size, date, time, name
		const std::vector<std::string> f = fields_of(line);
		lists += f.at(0) + " " + f.at(1) + " " + f.at(5) + "\n";
	}
	lists += "[deb fields]\n";
	std::string fields = tool(DPKG_DEB_PATH, {"--field", deb});
	const std::size_t size = fields.find("\nInstalled-Size: ");
	if (size != std::string::npos)
		fields.replace(size + 17, fields.find('\n', size + 1) - size - 17, "@SIZE@");
	lists += fields;

	lists += "[rpm contents]\n";
	for (const std::string &line : lines_of(query_rpm(rpm, {"--list", "--verbose"}))) {
		// mode, links, owner, group, size, month, day, time or year, name
		const std::vector<std::string> f = fields_of(line);
		lists += f.at(0) + " " + f.at(2) + "/" + f.at(3) + " " + f.at(8) + "\n";
	}
	lists += "[rpm tags]\n";
	lists += rpm_query(rpm, "Name: %{NAME}\nVersion: %{VERSION}\nRelease: %{RELEASE}\n"
	                        "Epoch: %{EPOCH}\nArch: %{ARCH}\nLicense: %{LICENSE}\n"
	                        "Group: %{GROUP}\nURL: %{URL}\nVendor: %{VENDOR}\n"
	                        "Packager: %{PACKAGER}\nBuildHost: %{BUILDHOST}\n"
	                        "Prefixes: %{PREFIXES}\nSummary: %{SUMMARY}\nDescription:\n");
	for (const std::string &line : lines_of(rpm_query(rpm, "%{DESCRIPTION}\n")))
		lists += line.empty() ? " .\n" : " " + line + "\n";
	// The C library's symbol versions differ from one architecture to
	// another, and the older test of the RPM checks the one that matters.
	const std::string dependencies = rpm_query(
	        rpm, "[Requires: %{REQUIRES} %{REQUIREFLAGS:depflags} %{REQUIREVERSION}\n]"
	             "[Provides: %{PROVIDES} %{PROVIDEFLAGS:depflags} %{PROVIDEVERSION}\n]");
	for (std::string line : sorted_lines(dependencies))
		if (line.find("(GLIBC_") == std::string::npos) {
			// Where there is no version, no flags, and two spaces.
			line.erase(line.find_last_not_of(' ') + 1);
			lists += line + "\n";
		}
	for (const char *tag : {"CONFLICTS", "OBSOLETES", "RECOMMENDS", "SUGGESTS"})
		lists += rpm_query(rpm, std::string("[") + tag + ": %{" + tag + "}\n]");

	std::string deb_arch = tool(DPKG_DEB_PATH, {"--field", deb, "Architecture"});
	deb_arch.pop_back();
	const std::string rpm_arch = rpm_query(rpm, "%{ARCH}");
	std::string rpm_arch_dashed = rpm_arch;
	std::replace(rpm_arch_dashed.begin(), rpm_arch_dashed.end(), '_', '-');
	replace_all(lists, PROJECT_VERSION, "@VERSION@");
	replace_all(lists, "_" + deb_arch + ".deb", "_@DEB_ARCH@.deb");
	replace_all(lists, "Architecture: " + deb_arch + "\n", "Architecture: @DEB_ARCH@\n");
	replace_all(lists, "." + rpm_arch + ".rpm", ".@RPM_ARCH@.rpm");
	replace_all(lists, "Arch: " + rpm_arch + "\n", "Arch: @RPM_ARCH@\n");
	replace_all(lists, "(" + rpm_arch_dashed + ")", "(@RPM_ARCH@)");
	return lists;
}

// The lines of a list file that are not comments.
std::string
without_comments(const std::string &text, std::string *comments = nullptr)
{
	std::string kept;
	for (const std::string &line : lines_of(text))
		if (line.empty() || line[0] != '#')
			kept += line + "\n";
		else if (comments != nullptr)
			*comments += line + "\n";
	return kept;
}

// `cmake --workflow --preset package`, in the sources as a user has them,
// makes the packages that the README names, each of which its linter
// passes, holds the files and carries the fields that tests/packages.txt
// lists, and runs when unpacked.
TEST(Package, ReadmeMakesThePackagesListed)
{
	const BuildsTheLastCommit last_commit;
	const TempDir dir;
	const fs::path source = user_sources(dir.path());
	const Outcome made_them =
	        readme_command({CMAKE_PATH, "--workflow", "--preset", "package"}, source);
	ASSERT_EQ(made_them.exit_code, 0) << made_them.out << made_them.err;
	const fs::path out = source / "build/release";
	const fs::path deb = made(out, ".deb");
	const fs::path rpm = made(out, ".rpm");
	ASSERT_FALSE(deb.empty());
	ASSERT_FALSE(rpm.empty());

	// The release build is optimised with GCC, so nothing is left
	// unfortified.
	const Outcome deb_lint = lintian(deb, dir.path());
	EXPECT_EQ(deb_lint.exit_code, 0) << deb_lint.err;
	EXPECT_EQ(deb_lint.out, "");
	const Outcome rpm_lint = rpmlint(rpm);
	EXPECT_EQ(rpm_lint.exit_code, 0) << rpm_lint.out;
	EXPECT_NE(rpm_lint.out.find(" 0 errors, 0 warnings, "), std::string::npos) << rpm_lint.out;

	const std::string listed = SOURCE_DIR "/tests/packages/packages.txt";
	std::string comments;
	const std::string expected = without_comments(contents_of(listed), &comments);
	const std::string found = package_lists(out);
	// What the last commit makes is no list for a work tree that differs
	// from it: its version, say, would come into the list as it stands.
	if (found != expected && last_commit.work_tree_differs()) {
		ADD_FAILURE() << "The last commit's packages are not as " << listed
		              << " lists them";
	} else if (found != expected) {
		const std::string update = BUILD_DIR "/tests/packages/packages.txt";
		std::ofstream(update) << comments << found;
		ADD_FAILURE() << "The packages are not as " << listed << " lists them; what they "
		              << "hold is in " << update << ":\n"
		              << shell("diff -u '" + listed + "' '" + update + "' || true");
	}

	const fs::path deb_root = dir.path() / "deb";
	tool(DPKG_DEB_PATH, {"--extract", deb, deb_root});
	const fs::path rpm_root = dir.path() / "rpm";
	fs::create_directory(rpm_root);
	shell(RPM2CPIO_PATH " '" + rpm.string() +
	              "' | " CPIO_PATH " --extract --make-directories --quiet",
	      rpm_root);
	for (const fs::path &root : {deb_root, rpm_root}) {
		SCOPED_TRACE(root.filename());
		EXPECT_EQ(run(root / "usr/bin/sum3", {.input = {{"4 5 6"}}}).out,
		          texts::sum3_output("15"));
		EXPECT_EQ(run(root / "usr/bin/minus7", {.input = {{"10"}}}).out,
		          texts::minus7_output("3"));
	}
}

// The README's source release, unpacked where there is no git, makes the
// same release again, byte for byte: nothing of its build comes into it.
// The first is made by the step of the README's command that makes it, as
// the suite's build has it: the configure before it only brings that step.
TEST(SourceRelease, RemadeUnpackedIsTheSame)
{
	const BuildsTheLastCommit last_commit;
	const TempDir dir;
	const Outcome first = readme_command({CMAKE_PATH, "-DOUTPUT=" + dir.path().string(), "-P",
	                                      BUILD_DIR "/source-release.cmake"},
	                                     dir.path());
	ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
	const std::string name = "sum3-minus7-" PROJECT_VERSION;
	const fs::path release = dir.path() / (name + ".tar.gz");
	ASSERT_TRUE(fs::is_regular_file(release)) << "no " << release;
	const std::vector<std::string> make_release = {CMAKE_PATH, "--workflow", "--preset",
	                                               "source"};

	const fs::path unpacked = dir.path() / "unpacked";
	fs::create_directory(unpacked);
	tool("/bin/tar", {"-xzf", release, "-C", unpacked});
	ASSERT_FALSE(fs::exists(unpacked / name / ".git"));
	const Outcome again = readme_command(make_release, unpacked / name);
	ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
	const fs::path remade = unpacked / name / "build/release" / (name + ".tar.gz");
	EXPECT_EQ(tool("/bin/tar", {"-tvzf", remade}), tool("/bin/tar", {"-tvzf", release}));
	EXPECT_TRUE(contents_of(release) == contents_of(remade)) << "the release remade differs";
}

} // namespace
