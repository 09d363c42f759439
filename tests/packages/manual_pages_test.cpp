// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The manual pages as man renders them at every width a reader's terminal
// may have: without warnings, quoting the programs' texts exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "texts.h"
#include "tools.h"

namespace {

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

} // namespace
