// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Measures sum3 and minus7 against the programs a user would write instead,
// one on scanf and printf, one on iostream, prints one Markdown table and
// says which targets were met.  BENCH_QUICK=1 makes fewer runs on smaller
// inputs.
//
// Instruction counts are the same from run to run, and decide the targets
// they can answer.  Times swing between runs of the same binary, so every
// time is the median of runs taken in turn with the other programs', given
// with its interquartile range; a ratio of times or peaks is the median of
// the ratios of runs taken side by side, with their interquartile range.
// Such a ratio meets or misses a target only where that whole range is on
// one side of it, and is "within noise" where the range crosses it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "process.h"

namespace {

struct Contenders {
	std::string name;
	std::string ours, scanf, iostream;
	std::string reply;
};

std::vector<Contenders>
programs()
{
	return {
	        {"sum3", OURS_SUM3, SCANF_SUM3, IOSTREAM_SUM3, "4 5 6"},
	        {"minus7", OURS_MINUS7, SCANF_MINUS7, IOSTREAM_MINUS7, "10"},
	};
}

std::string
number(double v, int digits)
{
	char buf[64];
	snprintf(buf, sizeof buf, "%.*f", digits, v);
	return buf;
}

// The value at quantile q of v, interpolated between the two nearest ranks,
// so that the quartiles of a few runs are not the median or an end.
double
quantile(std::vector<double> v, double q)
{
	std::sort(v.begin(), v.end());
	const double position = q * static_cast<double>(v.size() - 1);
	const auto below = static_cast<std::size_t>(std::floor(position));
	const std::size_t above = std::min(below + 1, v.size() - 1);
	const double weight = position - static_cast<double>(below);
	return v[below] + weight * (v[above] - v[below]);
}

struct Spread {
	double median, low, high; // low and high: the quartiles
};

Spread
spread(const std::vector<double> &v)
{
	return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75)};
}

std::string
text(const Spread &s, int digits)
{
	return number(s.median, digits) + " (" + number(s.low, digits) + "–" +
	       number(s.high, digits) + ")";
}

// Where a measured ratio stands against a target it should not exceed.
std::string
verdict(const Spread &ratio, double target)
{
	if (ratio.high <= target)
		return "met";
	if (ratio.low > target)
		return "missed";
	return "within noise";
}

void
fail(const std::string &what)
{
	fprintf(stderr, "bench: %s\n", what.c_str());
	exit(1);
}

// A run that must succeed for its figures to mean anything.
Outcome
run_checked(const std::string &program, const Run &how)
{
	Outcome o = run(program, how);
	if (o.exit_code != 0)
		fail(program + " exited with " + std::to_string(o.exit_code) + ": " + o.err);
	return o;
}

// The baselines are measured as stand-ins for ours, so they must write what
// ours writes, byte for byte, texts included.
void
check_baselines_write_ours()
{
	for (const Contenders &c : programs()) {
		const std::string ours = run_checked(c.ours, {.input = {{c.reply}}}).out;
		for (const std::string &baseline : {c.scanf, c.iostream}) {
			const std::string theirs =
			        run_checked(baseline, {.input = {{c.reply}}}).out;
			if (theirs == ours)
				continue;
			std::string what = baseline;
			what += " writes \"" + theirs;
			what += "\" where " + c.ours;
			what += " writes \"" + ours + "\"";
			fail(what);
		}
	}
}

// Instructions executed by one run, start-up and exit included, as
// callgrind counts them: the same on a busy machine as on an idle one.  The
// environment is emptied, since the C library's start-up walks every
// variable in it, and a count should not depend on whose shell ran it.
double
instructions(const std::string &program, const std::vector<Piece> &input,
             Source source = Source::pipe)
{
	const Outcome o =
	        run_checked(ENV_COMMAND, {.input = input,
	                                  .source = source,
	                                  .args = {"-i", VALGRIND, "--tool=callgrind",
	                                           "--callgrind-out-file=/dev/null", program}});
	std::smatch m;
	if (!std::regex_search(o.err, m, std::regex(R"(Collected : (\d+))")))
		fail("no count from callgrind for " + program + ":\n" + o.err);
	return std::stod(m[1]);
}

struct Row {
	std::string measure, program, input;
	std::string ours, scanf, ours_scanf, iostream, ours_iostream, empty;
};

void
print_header()
{
	printf("| measure | program | input | ours | scanf | ours/scanf | iostream | "
	       "ours/iostream | empty main |\n");
	printf("|---|---|---|--:|--:|--:|--:|--:|--:|\n");
}

void
print(const Row &r)
{
	printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.measure.c_str(),
	       r.program.c_str(), r.input.c_str(), r.ours.c_str(), r.scanf.c_str(),
	       r.ours_scanf.c_str(), r.iostream.c_str(), r.ours_iostream.c_str(), r.empty.c_str());
	fflush(stdout);
}

// What the rows found of the targets.
struct Targets {
	double worst_instruction_ratio = 0;
	double white_space_instruction_ratio = 0;
	double white_space_instructions_per_byte = 0;
	double digits_instruction_ratio = 0;
	std::vector<std::string> rss;
	std::vector<std::string> white_space_times;
};

struct LongRun {
	double ours_per_scanf, ours_per_byte;
};

// The instructions of sum3 on 8 MiB of filler from a file, then rest.
LongRun
long_run_instructions(const std::string &name, const std::string &filler, const std::string &rest)
{
	const Contenders c = programs()[0];
	const std::size_t bytes = (std::size_t{8} << 20) + rest.size();
	const std::vector<Piece> input = {{filler, std::size_t{8} << 20}, {rest}};
	const double ours = instructions(c.ours, input, Source::file);
	const double scanf = instructions(c.scanf, input, Source::file);
	const double iostream = instructions(c.iostream, input, Source::file);
	print({"instructions", c.name, "8 MiB of " + name + ", file", number(ours, 0),
	       number(scanf, 0), number(ours / scanf, 3), number(iostream, 0),
	       number(ours / iostream, 3), ""});
	return {ours / scanf, ours / static_cast<double>(bytes)};
}

// Instructions and write calls of one run of each program: both are the
// same from run to run.
void
count_rows(Targets &targets)
{
	const double floor = instructions(EMPTY_MAIN, {});
	const long long floor_writes = run_checked(EMPTY_MAIN, {}).write_calls;
	for (const Contenders &c : programs()) {
		const std::string input = "`" + c.reply + "`";
		const double ours = instructions(c.ours, {{c.reply}});
		const double scanf = instructions(c.scanf, {{c.reply}});
		const double iostream = instructions(c.iostream, {{c.reply}});
		print({"instructions", c.name, input, number(ours, 0), number(scanf, 0),
		       number(ours / scanf, 3), number(iostream, 0), number(ours / iostream, 3),
		       number(floor, 0)});
		targets.worst_instruction_ratio =
		        std::max(targets.worst_instruction_ratio, ours / scanf);

		const Run how{.input = {{c.reply}}};
		const auto writes = [&](const std::string &program) {
			return std::to_string(run_checked(program, how).write_calls);
		};
		print({"write calls", c.name, input + ", through a pipe", writes(c.ours),
		       writes(c.scanf), "", writes(c.iostream), "", std::to_string(floor_writes)});
	}

	// The work of skipping white space and of taking digits, apart from
	// how fast the bytes come.
	const LongRun white_space = long_run_instructions("white space", " ", "4 5 6");
	targets.white_space_instruction_ratio = white_space.ours_per_scanf;
	targets.white_space_instructions_per_byte = white_space.ours_per_byte;
	targets.digits_instruction_ratio =
	        long_run_instructions("digits", "9", " 5 6").ours_per_scanf;
}

// Each contender's wall times and peak RSS over rounds of runs taken in
// turn, so that any drift of the machine hits all alike; contender k takes
// part in the first rounds[k] rounds.
struct Samples {
	std::vector<double> seconds, rss_kib;
};

std::vector<Samples>
measure(const std::vector<std::string> &contenders, const std::vector<int> &rounds, const Run &how)
{
	std::vector<Samples> samples(contenders.size());
	const int most = *std::max_element(rounds.begin(), rounds.end());
	for (int i = 0; i < most; ++i)
		for (std::size_t k = 0; k < contenders.size(); ++k)
			if (i < rounds[k]) {
				const Outcome o = run_checked(contenders[k], how);
				samples[k].seconds.push_back(o.wall_seconds);
				samples[k].rss_kib.push_back(static_cast<double>(o.max_rss_kib));
			}
	return samples;
}

// The ratio of a to b: the median and quartiles of the ratios of the runs
// that were taken side by side.
Spread
ratio(const std::vector<double> &a, const std::vector<double> &b)
{
	std::vector<double> paired;
	for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
		paired.push_back(a[i] / b[i]);
	return spread(paired);
}

std::string
runs(const std::vector<int> &rounds)
{
	if (rounds[0] == rounds[2])
		return std::to_string(rounds[0]) + " runs";
	return std::to_string(rounds[0]) + " runs, iostream " + std::to_string(rounds[2]);
}

// Time and peak RSS rows of ours, scanf and iostream (and an empty main's,
// where given) on one input; returns ours/scanf of the times and of the
// peaks.
std::pair<Spread, Spread>
measured_rows(const std::string &program, const std::string &input,
              const std::vector<std::string> &contenders, const std::vector<int> &rounds,
              const Run &how, const std::string &time_measure, double time_scale, int digits)
{
	const std::vector<Samples> s = measure(contenders, rounds, how);
	const auto scaled = [&](std::vector<double> v) {
		for (double &x : v)
			x *= time_scale;
		return v;
	};
	const std::string where = input + ", " + runs(rounds);
	const Spread time_ratio = ratio(s[0].seconds, s[1].seconds);
	const Spread rss_ratio = ratio(s[0].rss_kib, s[1].rss_kib);
	const bool has_floor = s.size() > 3;
	print({time_measure, program, where, text(spread(scaled(s[0].seconds)), digits),
	       text(spread(scaled(s[1].seconds)), digits), text(time_ratio, 3),
	       text(spread(scaled(s[2].seconds)), digits),
	       number(ratio(s[0].seconds, s[2].seconds).median, 3),
	       has_floor ? text(spread(scaled(s[3].seconds)), digits) : ""});
	print({"peak RSS KiB", program, where, text(spread(s[0].rss_kib), 0),
	       text(spread(s[1].rss_kib), 0), text(rss_ratio, 3), text(spread(s[2].rss_kib), 0),
	       number(ratio(s[0].rss_kib, s[2].rss_kib).median, 3),
	       has_floor ? text(spread(s[3].rss_kib), 0) : ""});
	return {time_ratio, rss_ratio};
}

// Wall time and peak RSS of an ordinary run of each program, beside an
// empty main's.
void
per_run_rows(int rounds, Targets &targets)
{
	for (const Contenders &c : programs()) {
		const auto ratios = measured_rows(c.name, "`" + c.reply + "`",
		                                  {c.ours, c.scanf, c.iostream, EMPTY_MAIN},
		                                  {rounds, rounds, rounds, rounds},
		                                  {.input = {{c.reply}}}, "wall ms", 1000, 3);
		targets.rss.push_back(c.name + " " + verdict(ratios.second, 1) + " (ours/scanf " +
		                      text(ratios.second, 3) + ")");
	}
}

// sum3 on one reply that grows as white space before the values, or as
// one long run of digits, through a pipe and from a file.
void
scaling_rows(const std::vector<std::size_t> &sizes_mib, int rounds, int iostream_rounds,
             Targets &targets)
{
	const Contenders c = programs()[0];
	struct Shape {
		std::string name;
		std::string filler;
		std::string rest;
	};
	const Shape shapes[] = {{"white space", " ", "4 5 6"}, {"digits", "9", " 5 6"}};
	for (const Shape &shape : shapes)
		for (const Source source : {Source::pipe, Source::file})
			for (const std::size_t mib : sizes_mib) {
				const std::string via = source == Source::pipe ? "pipe" : "file";
				const std::string input =
				        std::to_string(mib) + " MiB of " + shape.name + ", " + via;
				const auto ratios = measured_rows(
				        c.name, input, {c.ours, c.scanf, c.iostream},
				        {rounds, rounds, iostream_rounds},
				        {.input = {{shape.filler, mib << 20}, {shape.rest}},
				         .source = source},
				        "seconds", 1, 3);
				if (shape.filler == " " && mib == sizes_mib.back())
					targets.white_space_times.push_back(
					        std::to_string(mib) + " MiB through a " + via +
					        " " + verdict(ratios.first, 1) + " (ours/scanf " +
					        text(ratios.first, 3) + ")");
			}
}

std::string
joined(const std::vector<std::string> &parts)
{
	std::string all;
	for (const std::string &p : parts)
		all += (all.empty() ? "" : "; ") + p;
	return all;
}

} // namespace

// Instructions a byte of a long white-space run, start-up included, that
// the glibc build must stay within: taking runs from the buffer it measured
// 6.05 on Debian 12 and 13 alike; every byte through getc_unlocked costs
// more than twice that.  The margin is for other compilers' code.
constexpr double white_space_budget = 8.0;

int
main()
{
	const char *quick = getenv("BENCH_QUICK");
	const bool is_quick = quick != nullptr && std::string(quick) == "1";

	check_baselines_write_ours();
	Targets targets;
	print_header();
	count_rows(targets);
	per_run_rows(is_quick ? 21 : 301, targets);
	scaling_rows(is_quick ? std::vector<std::size_t>{1, 8}
	                      : std::vector<std::size_t>{1, 8, 64, 512, 1024},
	             11, 3, targets);

	printf("\nTargets:\n\n");
	printf("- instructions per run at most 1.035 times the scanf baseline's: %s (%.3f at "
	       "worst)\n",
	       targets.worst_instruction_ratio <= 1.035 ? "met" : "missed",
	       targets.worst_instruction_ratio);
	printf("- peak RSS per run no more than the scanf baseline's: %s\n",
	       joined(targets.rss).c_str());
	printf("- on white space, at most 0.60 of the scanf baseline's instructions: %s (%.3f "
	       "on 8 MiB); wall time, %s\n",
	       targets.white_space_instruction_ratio <= 0.60 ? "met" : "missed",
	       targets.white_space_instruction_ratio, joined(targets.white_space_times).c_str());
	printf("- on digits, at most 0.23 of the scanf baseline's instructions: %s (%.3f on 8 "
	       "MiB)\n",
	       targets.digits_instruction_ratio <= 0.23 ? "met" : "missed",
	       targets.digits_instruction_ratio);
	printf("- on white space, at most %.2f instructions a byte: %s (%.3f on 8 MiB)\n",
	       white_space_budget,
	       targets.white_space_instructions_per_byte <= white_space_budget ? "met" : "missed",
	       targets.white_space_instructions_per_byte);
	// A count is the same from run to run, so a missed budget is the code's.
	if (targets.white_space_instructions_per_byte > white_space_budget)
		fail("a long white-space run took " +
		     number(targets.white_space_instructions_per_byte, 3) +
		     " instructions a byte, beyond the budget of " + number(white_space_budget, 2) +
		     ": is it still taken from the stdio buffer in runs?");
	return 0;
}
