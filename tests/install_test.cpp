// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The programs as users get them: configured with their own flags,
// installed by CMake into a staging root, their manual pages, and the
// Debian package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>

#include "process.h"
#include "texts.h"

namespace {

namespace fs = std::filesystem;

// Builds that the tests make of their own take the suite's compiler.
const std::string suites_compiler = "-DCMAKE_CXX_COMPILER=" CXX_COMPILER;

// A new empty folder, removed at the end of the test.
class TempDir {
public:
	TempDir()
	{
		std::string pattern = ::testing::TempDir() + "install-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			ADD_FAILURE() << "mkdtemp failed";
		path_ = pattern;
	}
	~TempDir()
	{
		std::error_code ignored;
		fs::remove_all(path_, ignored);
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	const fs::path &path() const
	{
		return path_;
	}

private:
	fs::path path_;
};

// Runs a tool to its end and fails the test if it did not succeed.
std::string
tool(const std::string &program, const std::vector<std::string> &args, Run how = {})
{
	how.args = args;
	const Outcome o = run(program, how);
	EXPECT_EQ(o.exit_code, 0) << program << " failed: " << o.out << o.err;
	return o.out;
}

std::string
contents_of(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	EXPECT_TRUE(in.good()) << "cannot read " << file;
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void
expect_programs_work(const fs::path &bindir)
{
	EXPECT_EQ(run(bindir / "sum3", {.input = {{"4 5 6"}}}).out, texts::sum3_output("15"));
	EXPECT_EQ(run(bindir / "minus7", {.input = {{"10"}}}).out, texts::minus7_output("3"));
}

// A user's flags for a configuration are kept, and every optimised
// configuration is hardened alike on top of them.
TEST(Configure, KeepsTheUsersFlagsAndHardensEveryOptimisedConfiguration)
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
		                                 "-DBUILD_TESTING=OFF",
		                                 "-DCMAKE_BUILD_TYPE=" + c.type};
		args.insert(args.end(), c.options.begin(), c.options.end());
		tool(CMAKE_PATH, args);
		const std::string commands = contents_of(build.path() / "compile_commands.json");
		const std::size_t at = commands.find("sum3/main.cpp");
		ASSERT_NE(at, std::string::npos) << "no compile command for sum3";
		const std::size_t start = commands.rfind("\"command\"", at);
		const std::string command = commands.substr(start, at - start);
		std::vector<std::string> wanted = c.flags;
		wanted.insert(wanted.end(), hardening.begin(), hardening.end());
		for (const std::string &flag : wanted)
			EXPECT_NE(command.find(flag), std::string::npos) << "no " << flag;
	}
}

TEST(Install, PutsProgramsAndManualPagesUnderPrefixAndDestdir)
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

TEST(ManualPages, RenderWithoutWarningsAndQuoteTheProgramsTexts)
{
	// The header's footer, from the project's one version.
	const std::string version = "sum3-minus7 " PROJECT_VERSION;
	struct Page {
		std::string path;
		std::vector<std::string> quotes;
	};
	const std::vector<Page> pages = {
	        {BUILD_DIR "/sum3.1",
	         {texts::sum3_banner, texts::sum3_prompts[0], texts::sum3_result("15"),
	          "printf '4 5 6' | sum3", version, "sum3: write error: Broken pipe"}},
	        {BUILD_DIR "/minus7.1",
	         {texts::minus7_prompt, texts::minus7_result("3"), version,
	          "minus7: write error: Broken pipe"}},
	};
	for (const Page &page : pages) {
		SCOPED_TRACE(page.path);
		const Outcome o =
		        run(MAN_PATH, {.args = {"--warnings", "-E", "UTF-8", "-l", page.path}});
		EXPECT_EQ(o.exit_code, 0);
		EXPECT_EQ(o.err, "");
		for (const std::string &quote : page.quotes)
			EXPECT_NE(o.out.find(quote), std::string::npos) << "no \"" << quote << "\"";
	}
}

// The one file with the given extension that cpack made in dir.
fs::path
made(const fs::path &dir, const std::string &extension)
{
	fs::path found;
	for (const fs::directory_entry &e : fs::directory_iterator(dir))
		if (e.path().extension() == extension) {
			EXPECT_TRUE(found.empty()) << "more than one " << extension;
			found = e.path();
		}
	EXPECT_FALSE(found.empty()) << "cpack made no " << extension;
	return found;
}

// Makes the packages of generator from the suite's own build into dir.
fs::path
package(const std::string &generator, const fs::path &dir, const std::string &extension)
{
	const std::string config = BUILD_DIR "/CPackConfig.cmake";
	tool(CPACK_PATH, {"--config", config, "-G", generator, "-B", dir});
	return made(dir, extension);
}

// The lines of text, sorted.
std::vector<std::string>
sorted_lines(const std::string &text)
{
	std::vector<std::string> lines;
	for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
	     at = end + 1)
		lines.push_back(text.substr(at, end - at));
	std::sort(lines.begin(), lines.end());
	return lines;
}

// Runs a command line with sh, for what needs a pipe.
std::string
shell(const std::string &command, const std::string &directory = "")
{
	return tool("/bin/sh", {"-c", command}, {.directory = directory});
}

TEST(Package, DebianHoldsTheProgramsPagesAndLicenceAndRunsWhenUnpacked)
{
	const TempDir out;
	const fs::path deb = package("DEB", out.path(), ".deb");
	ASSERT_FALSE(deb.empty());

	const std::string contents = tool(DPKG_DEB_PATH, {"--contents", deb});
	for (const char *file :
	     {"./usr/bin/sum3", "./usr/bin/minus7", "./usr/share/man/man1/sum3.1.gz",
	      "./usr/share/man/man1/minus7.1.gz", "./usr/share/doc/sum3-minus7/copyright",
	      "./usr/share/doc/sum3-minus7/changelog.gz"})
		EXPECT_NE(contents.find(file), std::string::npos) << file << " not in the package";

	EXPECT_EQ(tool(DPKG_DEB_PATH, {"--field", deb, "Package"}), "sum3-minus7\n");
	EXPECT_EQ(tool(DPKG_DEB_PATH, {"--field", deb, "Version"}), PROJECT_VERSION "\n");
	EXPECT_NE(tool(DPKG_DEB_PATH, {"--field", deb, "Depends"}).find("libc6 (>= "),
	          std::string::npos);
	EXPECT_NE(tool(DPKG_DEB_PATH, {"--field", deb, "Maintainer"}).find('<'), std::string::npos);

	const fs::path root = out.path() / "root";
	tool(DPKG_DEB_PATH, {"--extract", deb, root});
	expect_programs_work(root / "usr/bin");
	const std::string copyright = contents_of(root / "usr/share/doc/sum3-minus7/copyright");
	EXPECT_NE(copyright.find("\nLicense: MIT\n Permission is hereby granted"),
	          std::string::npos)
	        << copyright;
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
	const Outcome o = run(LINTIAN_PATH,
	                      {.args = {"--pedantic", "--display-info", "--display-experimental",
	                                "--fail-on", "pedantic", deb}});
	EXPECT_EQ(o.exit_code, 0) << o.err;
	std::string expected;
#if !defined(HARDENED) || defined(PRINTF_NOT_FORTIFIED)
	// printf is not fortified where the build does not optimise, or where
	// the compiler cannot, as the hardening test says; the packages that
	// ship are built optimised, with GCC.
	expected = "I: sum3-minus7: hardening-no-fortify-functions [usr/bin/minus7]\n"
	           "I: sum3-minus7: hardening-no-fortify-functions [usr/bin/sum3]\n";
#endif
	EXPECT_EQ(o.out, expected);
}

TEST(Package, RpmHoldsTheProgramsPagesAndLicenceAndRunsWhenUnpacked)
{
	const TempDir out;
	const fs::path rpm = package("RPM", out.path(), ".rpm");
	ASSERT_FALSE(rpm.empty());

	const std::string query = tool(RPM_PATH, {"--query", "--package", "--queryformat",
	                                          "%{NAME} %{VERSION} %{LICENSE} %{GROUP}", rpm});
	EXPECT_EQ(query, "sum3-minus7 " PROJECT_VERSION " MIT Applications/Text");
	const std::string requires_ = tool(RPM_PATH, {"--query", "--package", "--requires", rpm});
	EXPECT_NE(requires_.find("libc.so.6(GLIBC_2.34)(64bit)"), std::string::npos) << requires_;
	const std::string licences =
	        tool(RPM_PATH, {"--query", "--package", "--licensefiles", rpm});
	EXPECT_EQ(licences, "/usr/share/licenses/sum3-minus7/LICENSE\n");

	const Outcome lint =
	        run(RPMLINT_PATH, {.args = {"-c", SOURCE_DIR "/packaging/rpmlint.toml", rpm}});
	EXPECT_EQ(lint.exit_code, 0) << lint.out;
	EXPECT_NE(lint.out.find(" 0 errors, "), std::string::npos) << lint.out;

	const fs::path root = out.path() / "root";
	fs::create_directory(root);
	std::string unpack = RPM2CPIO_PATH " '";
	unpack += rpm.string();
	unpack += "' | " CPIO_PATH " --extract --make-directories --quiet";
	shell(unpack, root);
	expect_programs_work(root / "usr/bin");
	EXPECT_TRUE(fs::is_regular_file(root / "usr/share/man/man1/sum3.1.gz"));
}

// Two builds of the same sources, in two folders, at two times, under two
// umasks, make the same bytes.
TEST(Package, TwoBuildsMakeTheSameProgramsPagesAndPackages)
{
	const TempDir first;
	const TempDir second;
	const std::pair<const TempDir *, int> builds[] = {{&first, 022}, {&second, 077}};
	for (const auto &[dir, mask] : builds) {
		if (dir == &second)
			sleep(2);
		const std::string build = dir->path() / "build";
		tool(CMAKE_PATH,
		     {"-S", SOURCE_DIR, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
		      "-DCMAKE_BUILD_TYPE=Release", suites_compiler},
		     {.umask = mask});
		tool(CMAKE_PATH, {"--build", build}, {.umask = mask});
		tool(CPACK_PATH, {"-G", "DEB;RPM"}, {.directory = build, .umask = mask});
	}
	const fs::path a = first.path() / "build";
	const fs::path b = second.path() / "build";
	const std::vector<fs::path> outputs = {"sum3",
	                                       "minus7",
	                                       "sum3.1.gz",
	                                       "minus7.1.gz",
	                                       made(a, ".deb").filename(),
	                                       made(a, ".rpm").filename()};
	for (const fs::path &file : outputs) {
		SCOPED_TRACE(file);
		const std::string bytes = contents_of(a / file);
		EXPECT_FALSE(bytes.empty());
		EXPECT_TRUE(bytes == contents_of(b / file))
		        << file << " differs between the builds";
	}
}

// The source release holds the tracked files, and the date its packages
// are stamped with, under one top folder, and builds where there is no git.
TEST(SourceRelease, HoldsTheTrackedFilesAndBuildsWithoutGit)
{
	if (!fs::exists(SOURCE_DIR "/.git"))
		GTEST_SKIP() << "not in a git clone: there are no tracked files to compare with";
	const TempDir out;
	tool(CPACK_PATH, {"--config", BUILD_DIR "/CPackSourceConfig.cmake", "-B", out.path()});
	const fs::path tarball = out.path() / "sum3-minus7-" PROJECT_VERSION ".tar.gz";
	ASSERT_TRUE(fs::is_regular_file(tarball)) << "no " << tarball;

	const std::string top = "sum3-minus7-" PROJECT_VERSION "/";
	std::vector<std::string> expected = {top + "SOURCE_DATE_EPOCH"};
	for (const std::string &file :
	     sorted_lines(tool(GIT_PATH, {"ls-files"}, {.directory = SOURCE_DIR})))
		expected.push_back(top + file);
	std::sort(expected.begin(), expected.end());
	std::vector<std::string> packed;
	for (const std::string &entry : sorted_lines(tool("/bin/tar", {"-tzf", tarball})))
		if (entry.back() != '/')
			packed.push_back(entry);
	EXPECT_EQ(packed, expected);

	tool("/bin/tar", {"-xzf", tarball, "-C", out.path()});
	const fs::path unpacked = out.path() / top;
	ASSERT_FALSE(fs::exists(unpacked / ".git"));
	tool(CMAKE_PATH, {"--preset", "release", suites_compiler}, {.directory = unpacked});
	tool(CMAKE_PATH, {"--build", unpacked / "build/release"});
	expect_programs_work(unpacked / "build/release");
}

} // namespace
