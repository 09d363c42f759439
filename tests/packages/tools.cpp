// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "same_bytes.h"
#include "texts.h"

TempDir::TempDir()
{
	std::string pattern = temp_folder() + "/package-XXXXXX";
	if (mkdtemp(pattern.data()) == nullptr)
		ADD_FAILURE() << "mkdtemp failed";
	path_ = pattern;
}

TempDir::~TempDir()
{
	std::error_code ignored;
	fs::remove_all(path_, ignored);
}

std::string
tool(const std::string &program, const std::vector<std::string> &args, Run how)
{
	how.args = args;
	const Outcome o = run(program, how);
	EXPECT_EQ(o.exit_code, 0) << program << " failed: " << o.out << o.err;
	return o.out;
}

std::string
shell(const std::string &command, const std::string &directory)
{
	return tool("/bin/sh", {"-c", command}, {.directory = directory});
}

std::vector<std::string>
sorted_lines(const std::string &text)
{
	std::vector<std::string> lines = lines_of(text);
	std::sort(lines.begin(), lines.end());
	return lines;
}

fs::path
made(const fs::path &dir, const std::string &extension)
{
	fs::path found;
	for (const fs::directory_entry &e : fs::directory_iterator(dir))
		if (e.path().extension() == extension) {
			EXPECT_TRUE(found.empty()) << "more than one " << extension;
			found = e.path();
		}
	EXPECT_FALSE(found.empty()) << "no " << extension << " in " << dir;
	return found;
}

std::string
query_rpm(const fs::path &rpm, const std::vector<std::string> &args)
{
	std::vector<std::string> all = {"--dbpath", rpm.parent_path() / "rpmdb", "--query",
	                                "--package"};
	all.insert(all.end(), args.begin(), args.end());
	all.push_back(rpm);
	return tool(RPM_PATH, all);
}

std::string
folded(const std::string &text)
{
	std::string out;
	for (const char c : text)
		if (c != ' ' && c != '\n' && c != '\t')
			out += c;
		else if (!out.empty() && out.back() != ' ')
			out += ' ';
	return out;
}

Outcome
lintian(const fs::path &deb, const fs::path &tmp)
{
	// lintian leaves files in TMPDIR.
	return run("/usr/bin/env",
	           {.args = {"TMPDIR=" + tmp.string(), LINTIAN_PATH, "--pedantic", "--display-info",
	                     "--display-experimental", "--fail-on", "pedantic", deb}});
}

Outcome
rpmlint(const fs::path &rpm)
{
	// rpmlint's spelling checker keeps its word lists in ~/.config/enchant,
	// and rpm's database is in ~/.rpmdb: they go with the package's folder.
	const std::string config = SOURCE_DIR "/packaging/rpmlint.toml";
	return run("/usr/bin/env",
	           {.args = {"-u", "XDG_CONFIG_HOME", "HOME=" + rpm.parent_path().string(),
	                     RPMLINT_PATH, "-c", config, rpm}});
}

const std::string suites_compiler = "-DCMAKE_CXX_COMPILER=" CXX_COMPILER;

std::string
compile_command(const fs::path &build, const std::string &source)
{
	const std::string commands = contents_of(build / "compile_commands.json");
	const std::size_t at = commands.find(source);
	const std::size_t start = commands.rfind("\"command\"", at);
	if (at == std::string::npos || start == std::string::npos)
		return "";
	return commands.substr(start, at - start);
}

bool
in_a_clone()
{
	return fs::exists(SOURCE_DIR "/.git");
}

const std::string no_clone = "not in a git clone: there is no commit to build from";

void
clone_sources(const fs::path &folder)
{
	tool(GIT_PATH, {"clone", "--quiet", "--no-hardlinks", SOURCE_DIR, folder});
}

BuildsTheLastCommit::BuildsTheLastCommit()
{
	if (!in_a_clone())
		return;
	const std::string safe = "safe.directory=" SOURCE_DIR;
	const Outcome o =
	        run(GIT_PATH, {.args = {"-C", SOURCE_DIR, "-c", safe, "status", "--porcelain"}});
	if (o.exit_code == 0 && !o.out.empty())
		trace_.emplace(__FILE__, __LINE__,
		               "the work tree has uncommitted changes; these tests build the last "
		               "commit (commit, then run them):\n" +
		                       o.out);
}

void
commit_change(const fs::path &clone, long long author_time, long long committer_time)
{
	std::ofstream(clone / "README.md", std::ios::app) << "A new line.\n";
	tool("/usr/bin/env",
	     {"GIT_AUTHOR_DATE=@" + std::to_string(author_time),
	      "GIT_COMMITTER_DATE=@" + std::to_string(committer_time), GIT_PATH, "-C", clone, "-c",
	      "user.name=Tests", "-c", "user.email=tests@sum3-minus7.invalid", "commit", "--quiet",
	      "-a", "-m", "A change"});
}

void
expect_programs_work(const fs::path &bindir)
{
	EXPECT_PRED_FORMAT2(same_bytes, run(bindir / "sum3", {.input = {{"4 5 6"}}}).out,
	                    texts::sum3_output("15"));
	EXPECT_PRED_FORMAT2(same_bytes, run(bindir / "minus7", {.input = {{"10"}}}).out,
	                    texts::minus7_output("3"));
}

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

Clone::Clone()
{
	clone_sources(source);
	tool(CMAKE_PATH, {"-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
	                  "-DCMAKE_BUILD_TYPE=Release", suites_compiler});
}
