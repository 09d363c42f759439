// SPDX-License-Identifier: MIT
// The programs as users get them: configured with their own flags,
// installed by CMake into a staging root, their manual pages, and the
// Debian package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "process.h"
#include "texts.h"

namespace {

namespace fs = std::filesystem;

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
tool(const std::string &program, const std::vector<std::string> &args)
{
	const Outcome o = run(program, {.args = args});
	EXPECT_EQ(o.exit_code, 0) << program << " failed: " << o.err;
	return o.out;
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
		std::ifstream in(build.path() / "compile_commands.json");
		const std::string commands((std::istreambuf_iterator<char>(in)),
		                           std::istreambuf_iterator<char>());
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

TEST(Package, HoldsTheProgramsAndPagesAndRunsWhenUnpacked)
{
	const TempDir out;
	tool(CPACK_PATH, {"--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB",
	                  "-B", out.path().string()});
	fs::path deb;
	for (const fs::directory_entry &e : fs::directory_iterator(out.path()))
		if (e.path().extension() == ".deb")
			deb = e.path();
	ASSERT_FALSE(deb.empty()) << "cpack made no .deb";

	const std::string contents = tool(DPKG_DEB_PATH, {"--contents", deb});
	for (const char *file :
	     {"./usr/bin/sum3", "./usr/bin/minus7", "./usr/share/man/man1/sum3.1.gz",
	      "./usr/share/man/man1/minus7.1.gz"})
		EXPECT_NE(contents.find(file), std::string::npos) << file << " not in the package";

	EXPECT_EQ(tool(DPKG_DEB_PATH, {"--field", deb, "Package"}), "sum3-minus7\n");
	EXPECT_NE(tool(DPKG_DEB_PATH, {"--field", deb, "Depends"}).find("libc6 (>= "),
	          std::string::npos);
	EXPECT_NE(tool(DPKG_DEB_PATH, {"--field", deb, "Maintainer"}).find('<'), std::string::npos);

	const fs::path root = out.path() / "root";
	tool(DPKG_DEB_PATH, {"--extract", deb, root});
	expect_programs_work(root / "usr/bin");
}

} // namespace
