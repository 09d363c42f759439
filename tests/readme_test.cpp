// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The README's sample session is the first thing a user holds the programs
// to, byte for byte, so it must show what they write.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

TEST(Readme, ShowsWhatTheProgramsWrite)
{
	std::ifstream file(README_PATH);
	ASSERT_TRUE(file) << "cannot read " README_PATH;
	std::stringstream text;
	text << file.rdbuf();
	const std::vector<std::string> readme = lines_of(text.str());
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

} // namespace
