// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// What the packages' tests share: folders of their own, and the tools they
// run on the builds and packages they make.
#ifndef TOOLS_H
#define TOOLS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "process.h"
#include "text.h"

namespace fs = std::filesystem;

// A new empty folder under TMPDIR (or /tmp), removed at the end of the test.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	const fs::path &path() const
	{
		return path_;
	}

private:
	fs::path path_;
};

// Runs a tool to its end, fails the test if it did not succeed, and
// returns its standard output.
std::string tool(const std::string &program, const std::vector<std::string> &args, Run how = {});

// Runs a command line with sh, for what needs a pipe.
std::string shell(const std::string &command, const std::string &directory = "");

// The lines of text, sorted.
std::vector<std::string> sorted_lines(const std::string &text);

// Runs rpm --query --package with args on rpm.  rpm opens a database of
// installed packages even for that, which Debian's rpm makes in ~/.rpmdb:
// it is made beside the file instead.
std::string query_rpm(const fs::path &rpm, const std::vector<std::string> &args);

// The text with each run of white space made one space, as tools that
// wrap their messages at any width can be read.
std::string folded(const std::string &text);

// lintian's report on a .deb, with every tag, the pedantic and the merely
// informative ones too, as a Debian maintainer runs it; its own files go
// into tmp.
Outcome lintian(const fs::path &deb, const fs::path &tmp);

// rpmlint's report on an RPM, with the project's filters; its own files
// go into the RPM's folder.
Outcome rpmlint(const fs::path &rpm);

// The one file with the given extension in dir.
fs::path made(const fs::path &dir, const std::string &extension);

// Builds that the tests make of their own take the suite's compiler.
extern const std::string suites_compiler;

// The compile command of source (as "sum3/main.cpp") in the build's
// compile_commands.json, or "" where it has none.
std::string compile_command(const fs::path &build, const std::string &source);

// Whether the sources are a git clone, which the tests of commits need,
// and what those tests say when they skip.
bool in_a_clone();
extern const std::string no_clone;

// Clones the sources into folder, with files of its own.
void clone_sources(const fs::path &folder);

// Held by a test that builds the last commit: where the work tree differs
// from it, each of the test's failures says so, and which files differ, as
// the work tree's change is then not what was built.
class BuildsTheLastCommit {
public:
	BuildsTheLastCommit();
	bool work_tree_differs() const
	{
		return trace_.has_value();
	}

private:
	std::optional<::testing::ScopedTrace> trace_;
};

// Commits a line added to the clone's README, at the times given.
void commit_change(const fs::path &clone, long long author_time, long long committer_time);

// sum3 and minus7 of bindir each answer one input as they should: what
// every test of an installed or packed copy holds them to.
void expect_programs_work(const fs::path &bindir);

// Makes the packages of generator from the suite's own build into dir.
fs::path package(const std::string &generator, const fs::path &dir, const std::string &extension);

// A clone of the sources' last commit, configured for the release alone.
struct Clone {
	BuildsTheLastCommit last_commit;
	TempDir dir;
	fs::path source = dir.path() / "source";
	fs::path build = dir.path() / "build";
	Clone();
};

#endif
