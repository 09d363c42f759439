// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The README's sample session is the first thing a user holds the programs
// to, byte for byte, so it must show what they write; and it names the
// architectures each Debian release lacks, as the releases' table does.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "files.h"
#include "text.h"
#include "texts.h"

namespace {

using namespace texts;

// The session as a terminal shows it: the replies are the terminal's echo,
// and the shell's prompt follows sum3's result on its line.
std::vector<std::string>
expected_session()
{
	const std::string sum3_typed = sum3_start + "4\n" + sum3_prompts[1] + "5\n" +
	                               sum3_prompts[2] + "6\n" + sum3_result("15");
	const std::string minus7_typed = minus7_prompt + "10\n" + minus7_result("3");
	return lines_of("$ sum3\n" + sum3_typed + "$ minus7\n" + minus7_typed +
	                "$ printf '1 2 3' | sum3; echo\n" + sum3_output("6") + "\n");
}

// The words of a text, each run of white space one space.
std::string
flattened(const std::string &text)
{
	std::istringstream in(text);
	std::string flat;
	for (std::string word; in >> word;)
		flat += (flat.empty() ? "" : " ") + word;
	return flat;
}

TEST(Readme, ShowsWhatTheProgramsWrite)
{
	const std::vector<std::string> readme = lines_of(contents_of(build_paths::readme));
	ASSERT_FALSE(readme.empty()) << "cannot read " << build_paths::readme;
	const std::vector<std::string> session = expected_session();

	std::size_t start = 0;
	while (start < readme.size() && readme[start] != session[0])
		++start;
	ASSERT_LT(start, readme.size()) << "README.md has no line \"" << session[0] << "\"";
	for (std::size_t i = 0; i < session.size(); ++i) {
		const std::size_t at = start + i;
		const std::string shown = at < readme.size() ? readme[at] : "(end of file)";
		EXPECT_EQ(shown, session[i]) << "README.md:" << at + 1 << ": the session differs";
	}
	ASSERT_LT(start + session.size(), readme.size());
	EXPECT_EQ(readme[start + session.size()], "```")
	        << "README.md:" << start + session.size() + 1 << ": the session goes on";
}

// Each release's clause, from "Debian N's archive" to the next ";" or ".", names
// after "but" each architecture the table says its archive lacks.
TEST(Readme, NamesWhatEachReleaseLacks)
{
	const std::string readme = flattened(contents_of(build_paths::readme));
	const std::vector<std::string> releases = lines_of(contents_of(build_paths::releases));
	ASSERT_FALSE(releases.empty()) << "cannot read " << build_paths::releases;
	for (const std::string &release : releases) {
		if (release.empty() || release[0] == '#')
			continue;
		std::istringstream fields(release);
		std::string number;
		std::string suite;
		std::string suites;
		std::string lacks;
		fields >> number >> suite >> suites >> lacks;
		if (lacks == "-")
			continue;
		const std::size_t at = readme.find("Debian " + number + "'s archive");
		ASSERT_NE(at, std::string::npos)
		        << "README.md does not say what Debian " << number << " lacks";
		const std::string clause = readme.substr(at, readme.find_first_of(";.", at) - at);
		std::istringstream archs(lacks);
		for (std::string arch; std::getline(archs, arch, ',');)
			EXPECT_NE(clause.find("but " + arch), std::string::npos)
			        << "README.md: \"" << clause << "\" does not name " << arch
			        << ", which " << build_paths::releases << " says the release lacks";
	}
}

} // namespace
