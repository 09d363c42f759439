// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The programs as users get them: configured with their own flags,
// installed by CMake into a staging root, their manual pages, and the
// Debian package.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "elf_facts.h"
#include "process.h"
#include "same_bytes.h"
#include "texts.h"
#include "tools.h"

namespace {

void
expect_programs_work(const fs::path &bindir)
{
	EXPECT_PRED_FORMAT2(same_bytes, run(bindir / "sum3", {.input = {{"4 5 6"}}}).out,
	                    texts::sum3_output("15"));
	EXPECT_PRED_FORMAT2(same_bytes, run(bindir / "minus7", {.input = {{"10"}}}).out,
	                    texts::minus7_output("3"));
}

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

// A manual page, with what a reader must find in it as it is written: the
// programs' texts and what a user types, the lines of its examples, and the
// texts it quotes, a word in italics standing for a value.
struct Page {
	std::string path;
	std::vector<std::string> texts;
	std::vector<std::string> example_lines;
	std::vector<std::string> quotations;
};

std::string
without_line_end(std::string line)
{
	if (line.ends_with('\n'))
		line.pop_back();
	return line;
}

const std::vector<Page> &
manual_pages()
{
	using texts::sum3_prompts;
	static const std::string version = "sum3-minus7 " PROJECT_VERSION;
	static const std::vector<Page> pages = {
	        {BUILD_DIR "/sum3.1",
	         {texts::sum3_banner, sum3_prompts[0], sum3_prompts[1], sum3_prompts[2],
	          "The sum of three integers is", texts::sum3_result("15"), "2.9", "- 5 6",
	          "sum3: write error: No space left on device", "sum3: write error: Broken pipe",
	          "sum3: write error: File too large", "printf '4 5 6' | sum3; echo", version},
	         {"$ sum3", texts::sum3_banner, sum3_prompts[0] + "4", sum3_prompts[1] + "5",
	          sum3_prompts[2] + "6", texts::sum3_result("15") + "$",
	          "$ printf '4 5 6' | sum3; echo",
	          sum3_prompts[0] + sum3_prompts[1] + sum3_prompts[2] + texts::sum3_result("15")},
	         {texts::sum3_banner, sum3_prompts[0], sum3_prompts[1], sum3_prompts[2],
	          texts::sum3_result("sum")}},
	        {BUILD_DIR "/minus7.1",
	         {texts::minus7_prompt, "Result: x - 7 = 3", "12 34",
	          "{ minus7 >/dev/null; cat; } < numbers.txt", "minus7: read error: Is a directory",
	          "minus7: write error: Broken pipe", "minus7: write error: File too large",
	          version},
	         {"$ minus7", texts::minus7_prompt + "10", "Result: x - 7 = 3",
	          "$ printf '10' | minus7", texts::minus7_prompt + "Result: x - 7 = 3"},
	         {texts::minus7_prompt, without_line_end(texts::minus7_result("result"))}},
	};
	return pages;
}

// What a reader sees of a page at one terminal width.
struct Rendering {
	int width;
	std::string out;
	std::string err;
	int status;
};

constexpr int narrowest = 56;
constexpr int widest = 120;

// The page rendered by man at every width from narrowest to widest, each in
// a man of its own, all at once.  man renders at the width of the terminal
// it was started from, even into a pipe: MANWIDTH stands for that terminal.
std::vector<Rendering>
renderings(const Page &page)
{
	const TempDir dir;
	shell("for w in $(seq " + std::to_string(narrowest) + " " + std::to_string(widest) +
	              "); do (MANWIDTH=$w '" MAN_PATH "' --warnings=w -E UTF-8 -l '" + page.path +
	              "' >$w.out 2>$w.err; echo $? >$w.status) & done; wait",
	      dir.path());
	std::vector<Rendering> all;
	for (int w = narrowest; w <= widest; w++) {
		const std::string at = (dir.path() / std::to_string(w)).string();
		all.push_back({w, contents_of(at + ".out"), contents_of(at + ".err"),
		               std::stoi(contents_of(at + ".status"))});
	}
	return all;
}

// Text as a reader takes it in whatever way it was laid out: each run of
// white space as one space, a word hyphenated at the end of a line joined.
// at[i] is where the ith byte of the folded text comes from, and at[size]
// is where the text ends.
struct Folded {
	std::string text;
	std::vector<std::size_t> at;
};

// groff's UTF-8 hyphen, which it writes only where it breaks a word, and the
// line end after it.
const std::string break_hyphen = "\xe2\x80\x90\n";

Folded
folded_with_places(const std::string &text)
{
	const auto blank = [&](std::size_t i) {
		return i < text.size() && (text[i] == ' ' || text[i] == '\n');
	};
	Folded f;
	for (std::size_t i = 0; i < text.size();) {
		if (text.compare(i, break_hyphen.size(), break_hyphen) == 0) {
			for (i += break_hyphen.size(); blank(i); i++)
				;
			continue;
		}
		f.at.push_back(i);
		if (blank(i)) {
			f.text += ' ';
			while (blank(i))
				i++;
		} else {
			f.text += text[i++];
		}
	}
	f.at.push_back(text.size());
	return f;
}

// Each place where a reader would take the rendering to show text, as it
// shows it there: exactly, or stretched, or broken across lines, a word
// broken just before it included, as in a quote broken after its mark.
std::vector<std::string>
showings(const Folded &rendering, const std::string &text, const std::string &original)
{
	std::vector<std::string> found;
	for (std::size_t p = rendering.text.find(text); p != std::string::npos;
	     p = rendering.text.find(text, p + 1)) {
		std::size_t from = rendering.at[p];
		std::size_t before = from;
		while (before > 0 && original[before - 1] == ' ')
			before--;
		if (before >= break_hyphen.size() &&
		    original.compare(before - break_hyphen.size(), break_hyphen.size(),
		                     break_hyphen) == 0)
			from = before - break_hyphen.size();
		found.push_back(original.substr(from, rendering.at[p + text.size()] - from));
	}
	return found;
}

// The columns a line of UTF-8 takes at a terminal: one per character.
std::size_t
columns(const std::string &line)
{
	std::size_t n = 0;
	for (const char c : line)
		if ((static_cast<unsigned char>(c) & 0xc0) != 0x80)
			n++;
	return n;
}

std::string
widths_list(const std::vector<int> &widths)
{
	std::string list;
	for (const int w : widths)
		list += (list.empty() ? "" : " ") + std::to_string(w);
	return list;
}

// Every warning groff has, the man macros' own among them.
void
expect_no_warnings(const std::vector<Rendering> &all)
{
	std::vector<int> warned;
	std::string first;
	for (const Rendering &r : all)
		if (r.status != 0 || !r.err.empty()) {
			warned.push_back(r.width);
			if (first.empty())
				first = "status " + std::to_string(r.status) + "\n" + r.err;
		}
	EXPECT_TRUE(warned.empty()) << "warnings at widths " << widths_list(warned) << ":\n"
	                            << first;
}

// A text of the programs' that a page stretches, breaks or hyphenates is
// not what the program writes, at whatever width the reader's terminal is.
void
expect_texts_exactly(const Page &page, const std::vector<Rendering> &all)
{
	for (const std::string &text : page.texts) {
		std::vector<int> misquoted;
		std::string shown;
		for (const Rendering &r : all) {
			const std::vector<std::string> found =
			        showings(folded_with_places(r.out), text, r.out);
			const auto wrong =
			        std::find_if(found.begin(), found.end(),
			                     [&](const std::string &s) { return s != text; });
			if (found.empty() || wrong != found.end()) {
				misquoted.push_back(r.width);
				if (shown.empty())
					shown = found.empty() ? "nowhere" : "as \"" + *wrong + "\"";
			}
		}
		EXPECT_TRUE(misquoted.empty()) << "\"" << text << "\" is shown " << shown
		                               << " at widths " << widths_list(misquoted);
	}
}

// Each quotation is one of the programs' texts, whole: a prompt that lost
// its last space would still show in the examples, where a reply follows.
void
expect_quotations_are_texts(const Page &page, const std::vector<Rendering> &all)
{
	const std::string open = "\u201c";
	const std::string close = "\u201d";
	std::map<std::string, std::vector<int>> strays;
	std::map<std::string, std::vector<int>> unquoted;
	for (const Rendering &r : all) {
		const std::string text = folded_with_places(r.out).text;
		std::set<std::string> quoted;
		for (std::size_t p = text.find(open); p != std::string::npos;
		     p = text.find(open, p + 1)) {
			const std::size_t start = p + open.size();
			const std::size_t end = text.find(close, start);
			quoted.insert(text.substr(start, end - start));
		}
		for (const std::string &q : quoted)
			if (std::find(page.quotations.begin(), page.quotations.end(), q) ==
			    page.quotations.end())
				strays[q].push_back(r.width);
		for (const std::string &q : page.quotations)
			if (!quoted.contains(q))
				unquoted[q].push_back(r.width);
	}
	for (const auto &[q, widths] : strays)
		ADD_FAILURE() << "\"" << q << "\" is quoted at widths " << widths_list(widths)
		              << ", and is none of the programs' texts";
	for (const auto &[q, widths] : unquoted)
		ADD_FAILURE() << "\"" << q << "\" is not quoted at widths " << widths_list(widths);
}

// The examples are lines of a terminal session: each shows whole, and fits
// a terminal of 80 columns once the page is as wide.
void
expect_examples_whole_in_80_columns(const Page &page, const std::vector<Rendering> &all)
{
	for (const std::string &example : page.example_lines) {
		std::vector<int> missing;
		std::vector<int> too_wide;
		for (const Rendering &r : all) {
			std::istringstream lines(r.out);
			std::string line;
			bool whole = false;
			while (std::getline(lines, line))
				if (line.size() > example.size() &&
				    line.compare(line.size() - example.size(), example.size(),
				                 example) == 0 &&
				    line.find_first_not_of(' ') == line.size() - example.size()) {
					whole = true;
					if (r.width >= 80 && columns(line) > 80)
						too_wide.push_back(r.width);
				}
			if (!whole)
				missing.push_back(r.width);
		}
		EXPECT_TRUE(missing.empty())
		        << "no line \"" << example << "\" at widths " << widths_list(missing);
		EXPECT_TRUE(too_wide.empty())
		        << "\"" << example << "\" is wider than 80 columns at widths "
		        << widths_list(too_wide);
	}
}

// One test, as rendering the pages at every width is most of its time.
TEST(ManualPages, ReadRightAtEveryWidth)
{
	for (const Page &page : manual_pages()) {
		SCOPED_TRACE(page.path);
		const std::vector<Rendering> all = renderings(page);
		expect_no_warnings(all);
		expect_texts_exactly(page, all);
		expect_quotations_are_texts(page, all);
		expect_examples_whole_in_80_columns(page, all);
	}
}

// Makes the packages of generator from the suite's own build into dir.
fs::path
package(const std::string &generator, const fs::path &dir, const std::string &extension)
{
	const std::string config = BUILD_DIR "/CPackConfig.cmake";
	const Outcome o =
	        run(CPACK_PATH, {.args = {"--config", config, "-G", generator, "-B", dir}});
	EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
	// Its progress goes to standard output, each line once: standard error
	// is for what went wrong.
	EXPECT_EQ(o.err, "");
	const std::vector<std::string> lines = sorted_lines(o.out);
	EXPECT_TRUE(std::adjacent_find(lines.begin(), lines.end()) == lines.end()) << o.out;
	return made(dir, extension);
}

TEST(Package, DebianHoldsTheFilesAndRuns)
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

TEST(Package, RpmHoldsTheFilesAndRuns)
{
	const TempDir out;
	const fs::path rpm = package("RPM", out.path(), ".rpm");
	ASSERT_FALSE(rpm.empty());

	const std::string query =
	        query_rpm(rpm, {"--queryformat", "%{NAME} %{VERSION} %{LICENSE} %{GROUP}"});
	EXPECT_EQ(query, "sum3-minus7 " PROJECT_VERSION " MIT Applications/Text");
	// Nothing in it may be moved, and its name is the one the README gives.
	EXPECT_EQ(query_rpm(rpm, {"--queryformat", "%{PREFIXES}"}), "(none)");
	const std::string arch = query_rpm(rpm, {"--queryformat", "%{ARCH}"});
	EXPECT_EQ(rpm.filename(), "sum3-minus7-" PROJECT_VERSION "-1." + arch + ".rpm");
	const std::string requires_ = query_rpm(rpm, {"--requires"});
	// rpm marks the requirements of 64-bit ELF files alone.
	const std::string libc = read_elf(SUM3_PATH).elf64 ? "libc.so.6(GLIBC_2.34)(64bit)\n"
	                                                   : "libc.so.6(GLIBC_2.34)\n";
	EXPECT_NE(requires_.find(libc), std::string::npos) << requires_;
	const std::string licences = query_rpm(rpm, {"--licensefiles"});
	EXPECT_EQ(licences, "/usr/share/licenses/sum3-minus7/LICENSE\n");

	const Outcome lint = rpmlint(rpm);
	EXPECT_EQ(lint.exit_code, 0) << lint.out;
	EXPECT_NE(lint.out.find(" 0 errors, 0 warnings, "), std::string::npos) << lint.out;

	const fs::path root = out.path() / "root";
	fs::create_directory(root);
	std::string unpack = RPM2CPIO_PATH " '";
	unpack += rpm.string();
	unpack += "' | " CPIO_PATH " --extract --make-directories --quiet";
	shell(unpack, root);
	expect_programs_work(root / "usr/bin");
	EXPECT_TRUE(fs::is_regular_file(root / "usr/share/man/man1/sum3.1.gz"));
}

// The source release holds the last commit, and the date its packages are
// stamped with, under one top folder, and builds where there is no git.
TEST(SourceRelease, IsTheCommitAndNeedsNoGit)
{
	if (!in_a_clone())
		GTEST_SKIP() << no_clone;
	const BuildsTheLastCommit last_commit;
	const TempDir out;
	tool(CPACK_PATH, {"--config", BUILD_DIR "/CPackSourceConfig.cmake", "-B", out.path()});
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

	tool("/bin/tar", {"-xzf", tarball, "-C", out.path()});
	const fs::path unpacked = out.path() / top;
	ASSERT_FALSE(fs::exists(unpacked / ".git"));
	EXPECT_EQ(contents_of(unpacked / "SOURCE_DATE_EPOCH"),
	          tool(GIT_PATH, {"log", "-1", "--format=%ct"}, {.directory = SOURCE_DIR}));
	tool(CMAKE_PATH, {"--preset", "release", suites_compiler}, {.directory = unpacked});
	tool(CMAKE_PATH, {"--build", unpacked / "build/release"});
	expect_programs_work(unpacked / "build/release");
}

// A clone of the sources' last commit, configured for the release alone.
struct Clone {
	BuildsTheLastCommit last_commit;
	TempDir dir;
	fs::path source = dir.path() / "source";
	fs::path build = dir.path() / "build";
	Clone()
	{
		clone_sources(source);
		tool(CMAKE_PATH, {"-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
		                  "-DCMAKE_BUILD_TYPE=Release", suites_compiler});
	}
};

TEST(SourceRelease, WarnsOfUncommittedChanges)
{
	if (!in_a_clone())
		GTEST_SKIP() << no_clone;
	const Clone clone;
	const std::string committed = contents_of(clone.source / "README.md");
	std::ofstream(clone.source / "README.md", std::ios::app) << "Not committed.\n";
	const Outcome o = run(CPACK_PATH, {.args = {"--config", "CPackSourceConfig.cmake"},
	                                   .directory = clone.build});
	EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
	EXPECT_NE((o.out + o.err).find("The source release holds the last commit"),
	          std::string::npos)
	        << o.out << o.err;
	const std::string tarball = "sum3-minus7-" PROJECT_VERSION ".tar.gz";
	ASSERT_TRUE(fs::is_regular_file(clone.build / tarball)) << "no " << tarball;
	const std::string packed = shell(
	        "tar -xzOf " + tarball + " sum3-minus7-" PROJECT_VERSION "/README.md", clone.build);
	EXPECT_TRUE(packed == committed) << "the release's README is not the last commit's: "
	                                 << first_difference(packed, committed);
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

// A distribution builds with its own flags: those flags reach the compiler
// as given, nothing is defined twice, the programs and the hardening tests
// build with warnings as errors, and the hardening tests judge the build by
// the flags.  The whole suite under Debian's and Fedora's flags is run by
// the distribution builds (scripts/distro-build), and unoptimised and
// unfortified, as the noopt row builds, by the coverage and sanitize
// presets: running it here again would only repeat them.
struct Flags {
	std::string cxx;
	std::string linker;
};

struct Distribution {
	std::string name;
	std::string build_type;
	Flags (*flags)();
	std::string fortify; // the one _FORTIFY_SOURCE that sum3's command holds, if any
};

std::string
dpkg_buildflags(const std::string &which, const std::string &options = "")
{
	std::string flags = tool("/usr/bin/env", {"DEB_BUILD_MAINT_OPTIONS=hardening=+all",
	                                          "DEB_BUILD_OPTIONS=" + options,
	                                          DPKG_BUILDFLAGS_PATH, "--get", which});
	flags.pop_back();
	return flags;
}

// debhelper's: CPPFLAGS go with CXXFLAGS, and the build type is None.
Flags
debian()
{
	return {dpkg_buildflags("CXXFLAGS") + " " + dpkg_buildflags("CPPFLAGS"),
	        dpkg_buildflags("LDFLAGS")};
}

// A build for debugging, which neither optimises nor fortifies.
Flags
debian_noopt()
{
	return {dpkg_buildflags("CXXFLAGS", "noopt") + " " + dpkg_buildflags("CPPFLAGS", "noopt"),
	        dpkg_buildflags("LDFLAGS", "noopt")};
}

Flags
fedora()
{
	return {"-O2 -flto=auto -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS "
	        "-fstack-clash-protection -fcf-protection",
	        "-Wl,-z,relro -Wl,-z,now"};
}

void
PrintTo(const Distribution &d, std::ostream *out)
{
	*out << d.name;
}

class DistroFlags : public ::testing::TestWithParam<Distribution> {};

TEST_P(DistroFlags, AreKept)
{
	const Distribution &d = GetParam();
	const Flags flags = d.flags();
	const TempDir dir;
	const fs::path build = dir.path() / "build";
	tool(CMAKE_PATH, {"-S", SOURCE_DIR, "-B", build, "-G", "Ninja", suites_compiler,
	                  "-DCMAKE_BUILD_TYPE=" + d.build_type, "-DCMAKE_CXX_FLAGS=" + flags.cxx,
	                  "-DCMAKE_EXE_LINKER_FLAGS=" + flags.linker, "-DBUILD_TESTING=ON",
	                  "-DPACKAGE_TESTS=OFF", "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"});
	const std::string command = compile_command(build, "sum3/main.cpp");
	ASSERT_NE(command, "") << "no compile command for sum3";
	EXPECT_NE(command.find(flags.cxx), std::string::npos) << command;
	EXPECT_EQ(command.find("-U_FORTIFY_SOURCE"), std::string::npos) << command;
	const std::size_t fortify = command.find("_FORTIFY_SOURCE");
	if (d.fortify.empty()) {
		EXPECT_EQ(fortify, std::string::npos) << command;
	} else {
		ASSERT_NE(fortify, std::string::npos) << command;
		EXPECT_EQ(command.substr(fortify - 2, d.fortify.size()), d.fortify) << command;
		EXPECT_EQ(command.find("_FORTIFY_SOURCE", fortify + 1), std::string::npos)
		        << command;
	}

	// The programs, the launcher that runs them, and the hardening tests.
	const std::vector<std::string> build_them = {"--build", build,     "--target",       "sum3",
	                                             "minus7",  "measure", "hardening_tests"};
	const Outcome built = run(CMAKE_PATH, {.args = build_them});
	EXPECT_EQ(built.exit_code, 0) << built.out;
	EXPECT_EQ(built.out.find("warning"), std::string::npos) << built.out;
	const std::vector<std::string> test_them = {"--test-dir", build, "-R", "^Hardening[.]",
	                                            "--output-on-failure"};
	const Outcome tested = run(CTEST_PATH, {.args = test_them});
	EXPECT_EQ(tested.exit_code, 0) << tested.out;
	// Every hardening test the binary holds, and the scratch folder's three.
	std::size_t tests = 3;
	for (const std::string &line :
	     lines_of(tool(build / "tests/hardening_tests", {"--gtest_list_tests"})))
		if (line.rfind("  ", 0) == 0)
			tests++;
	const std::string all_ran = "tests passed, 0 tests failed out of " + std::to_string(tests);
	EXPECT_NE(tested.out.find(all_ran + "\n"), std::string::npos) << tested.out;

	// The hardening tests judge the build by its flags, not its type's name:
	// both run where it is fortified, and the fortify test alone skips
	// where it is not, naming the flags.  ctest takes a test whose output
	// holds GoogleTest's skip mark for skipped, so the inner run's marks are
	// not shown as they are.
	std::string hardening = tool(build / "tests/hardening_tests", {});
	for (std::size_t mark = hardening.find("[  SKIPPED ]"); mark != std::string::npos;
	     mark = hardening.find("[  SKIPPED ]", mark))
		hardening.replace(mark, 12, "(skipped)");
	EXPECT_NE(hardening.find("[       OK ] Hardening.LoadOnlyLibcAndAreProtected"),
	          std::string::npos)
	        << hardening;
	const std::string fortify_test = "Hardening.UseTheFortifiedPrintf";
#ifdef PRINTF_NOT_FORTIFIED
	// Where this compiler cannot fortify printf, the test says so instead.
	const bool fortifiable = false;
#else
	const bool fortifiable = true;
#endif
	if (d.fortify.empty() || !fortifiable) {
		EXPECT_NE(hardening.find("(skipped) " + fortify_test), std::string::npos)
		        << hardening;
		const std::string reason = d.fortify.empty()
		                                   ? "define _FORTIFY_SOURCE above 0: " + flags.cxx
		                                   : "printf is not fortified with this compiler";
		EXPECT_NE(hardening.find(reason), std::string::npos) << hardening;
		// ctest's output ends with the tests it skipped and why.
		const std::string skipped = "\nWhy they were skipped:\n";
		EXPECT_NE(tested.out.find(skipped), std::string::npos) << tested.out;
		const std::string why = "\t" + fortify_test + ":\n\t  ";
		const std::size_t listed = tested.out.find(why);
		ASSERT_NE(listed, std::string::npos) << tested.out;
		EXPECT_GT(listed, tested.out.find(skipped)) << tested.out;
		EXPECT_NE(tested.out.find(reason, listed), std::string::npos) << tested.out;
	} else {
		EXPECT_NE(hardening.find("[       OK ] " + fortify_test), std::string::npos)
		        << hardening;
	}
}

// Named for what takes their time, a build of their own.
INSTANTIATE_TEST_SUITE_P(
        NestedBuild, DistroFlags,
        ::testing::Values(Distribution{"Debian", "None", debian, "-D_FORTIFY_SOURCE=2"},
                          Distribution{"Noopt", "None", debian_noopt, ""},
                          Distribution{"Fedora", "Release", fedora, "-D_FORTIFY_SOURCE=3"}),
        [](const ::testing::TestParamInfo<Distribution> &row) { return row.param.name; });

} // namespace
