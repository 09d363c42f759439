// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// What the packages' tests share: folders of their own, and the tools they
// run on the builds and packages they make.
#ifndef TOOLS_H
#define TOOLS_H

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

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

std::string contents_of(const fs::path &file);

// The lines of text, sorted.
std::vector<std::string> sorted_lines(const std::string &text);

// Runs rpm --query --package with args on rpm.  rpm opens a database of
// installed packages even for that, which Debian's rpm makes in ~/.rpmdb:
// it is made beside the file instead.
std::string query_rpm(const fs::path &rpm, const std::vector<std::string> &args);

// The one file with the given extension in dir.
fs::path made(const fs::path &dir, const std::string &extension);

#endif
