// Measures sum3 and minus7 against the programs a user would write instead,
// one on scanf and printf, one on iostream, prints one Markdown table and
// says which targets were met.  BENCH_QUICK=1 makes fewer runs on smaller
// inputs.
#include <algorithm>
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

// What the table's rows found of the targets.
struct Targets {
	double worst_instruction_ratio = 0;
	bool rss_at_most_scanf = true;
	std::string largest_white_space;
	bool white_space_no_slower = true;
	std::string white_space_ratios;

	void note_white_space(const std::string &size, const std::string &via, double ratio);
};

// Instructions executed by one run, start-up and exit included, as
// callgrind counts them: the same on a busy machine as on an idle one.
double
instructions(const std::string &program, const std::string &reply)
{
	const Outcome o =
	        run(VALGRIND,
	            {.input = {{reply}},
	             .args = {"--tool=callgrind", "--callgrind-out-file=/dev/null", program}});
	std::smatch m;
	if (!std::regex_search(o.err, m, std::regex(R"(Collected : (\d+))"))) {
		fprintf(stderr, "bench: no count from callgrind for %s:\n%s", program.c_str(),
		        o.err.c_str());
		exit(1);
	}
	return std::stod(m[1]);
}

double
median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

std::string
number(double v, int digits)
{
	char buf[64];
	snprintf(buf, sizeof buf, "%.*f", digits, v);
	return buf;
}

void
Targets::note_white_space(const std::string &size, const std::string &via, double ratio)
{
	largest_white_space = size;
	white_space_no_slower &= ratio <= 1;
	if (!white_space_ratios.empty())
		white_space_ratios += ", ";
	white_space_ratios += number(ratio, 3) + " through a " + via;
}

struct Row {
	std::string measure, program, input;
	double ours, scanf, iostream;
	std::string empty; // the floor, where it applies
	int digits;        // after the decimal point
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
	printf("| %s | %s | %s | %.*f | %.*f | %.3f | %.*f | %.3f | %s |\n", r.measure.c_str(),
	       r.program.c_str(), r.input.c_str(), r.digits, r.ours, r.digits, r.scanf,
	       r.ours / r.scanf, r.digits, r.iostream, r.ours / r.iostream, r.empty.c_str());
	fflush(stdout);
}

void
instruction_rows(Targets &targets)
{
	const std::string floor = number(instructions(EMPTY_MAIN, ""), 0);
	for (const Contenders &c : programs()) {
		const Row r{"instructions",
		            c.name,
		            "`" + c.reply + "`",
		            instructions(c.ours, c.reply),
		            instructions(c.scanf, c.reply),
		            instructions(c.iostream, c.reply),
		            floor,
		            0};
		print(r);
		targets.worst_instruction_ratio =
		        std::max(targets.worst_instruction_ratio, r.ours / r.scanf);
	}
}

// The median wall time and the peak RSS of each program over many runs,
// taken in turn so that any drift of the machine hits all alike.
struct Measured {
	std::vector<double> seconds;
	std::vector<long> rss;
};

Measured
measure(const std::vector<std::string> &contenders, const Run &how, int runs)
{
	std::vector<std::vector<double>> seconds(contenders.size());
	Measured m{{}, std::vector<long>(contenders.size())};
	for (int i = 0; i < runs; ++i)
		for (std::size_t k = 0; k < contenders.size(); ++k) {
			const Outcome o = run(contenders[k], how);
			seconds[k].push_back(o.wall_seconds);
			m.rss[k] = std::max(m.rss[k], o.max_rss_kib);
		}
	for (const std::vector<double> &s : seconds)
		m.seconds.push_back(median(s));
	return m;
}

// Wall time and peak RSS of an ordinary run of each program, beside an
// empty main's.
void
per_run_rows(int runs, Targets &targets)
{
	for (const Contenders &c : programs()) {
		const Measured m = measure({c.ours, c.scanf, c.iostream, EMPTY_MAIN},
		                           {.input = {{c.reply}}}, runs);
		const std::string input = "`" + c.reply + "`, " + std::to_string(runs) + " runs";
		print({"wall ms, median", c.name, input, m.seconds[0] * 1000, m.seconds[1] * 1000,
		       m.seconds[2] * 1000, number(m.seconds[3] * 1000, 3), 3});
		print({"peak RSS KiB", c.name, input, static_cast<double>(m.rss[0]),
		       static_cast<double>(m.rss[1]), static_cast<double>(m.rss[2]),
		       std::to_string(m.rss[3]), 0});
		targets.rss_at_most_scanf &= m.rss[0] <= m.rss[1];
	}
}

// sum3 on one reply that grows as white space before the values, or as
// one long run of digits, through a pipe and from a file.
void
scaling_rows(const std::vector<std::size_t> &sizes_mib, int runs, Targets &targets)
{
	const Contenders c = programs()[0];
	const std::vector<std::string> contenders = {c.ours, c.scanf, c.iostream};
	struct Shape {
		std::string name;
		std::string filler;
		std::string rest;
	};
	const Shape shapes[] = {{"white space", " ", "4 5 6"}, {"digits", "9", " 5 6"}};
	for (const Shape &shape : shapes)
		for (const Source source : {Source::pipe, Source::file})
			for (const std::size_t mib : sizes_mib) {
				const Run how{.input = {{shape.filler, mib << 20}, {shape.rest}},
				              .source = source};
				const Measured m = measure(contenders, how, runs);
				const std::string via = source == Source::pipe ? "pipe" : "file";
				const std::string input =
				        std::to_string(mib) + " MiB of " + shape.name + ", " + via;
				print({"seconds", c.name, input, m.seconds[0], m.seconds[1],
				       m.seconds[2], "", 3});
				print({"peak RSS KiB", c.name, input, static_cast<double>(m.rss[0]),
				       static_cast<double>(m.rss[1]), static_cast<double>(m.rss[2]),
				       "", 0});
				if (shape.filler == " " && mib == sizes_mib.back())
					targets.note_white_space(std::to_string(mib) + " MiB", via,
					                         m.seconds[0] / m.seconds[1]);
			}
}

const char *
verdict(bool met)
{
	return met ? "met" : "missed";
}

} // namespace

int
main()
{
	const char *quick = getenv("BENCH_QUICK");
	const bool is_quick = quick != nullptr && std::string(quick) == "1";

	Targets targets;
	print_header();
	instruction_rows(targets);
	per_run_rows(is_quick ? 20 : 300, targets);
	scaling_rows(is_quick ? std::vector<std::size_t>{1, 8, 64}
	                      : std::vector<std::size_t>{1, 8, 64, 512, 1024},
	             is_quick ? 1 : 5, targets);

	printf("\nTargets:\n\n");
	printf("- instructions at most 1.05 times the scanf baseline's: %s (%.3f at worst)\n",
	       verdict(targets.worst_instruction_ratio <= 1.05), targets.worst_instruction_ratio);
	printf("- peak RSS per run no more than the scanf baseline's: %s\n",
	       verdict(targets.rss_at_most_scanf));
	printf("- on %s of white space, no slower than the scanf baseline: %s (ours/scanf %s)\n",
	       targets.largest_white_space.c_str(), verdict(targets.white_space_no_slower),
	       targets.white_space_ratios.c_str());
	return 0;
}
