// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The tests' main: GoogleTest's, but a failure in the same words, at the
// same line, as one the test has shown already is counted rather than shown
// again, so that a slip that fails every row of a table is told once.  Every failure still fails
// its test, and the XML report holds each in full.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::TestPartResult;

// How many different failures a test shows whole; each one after them
// gets a line of its own.
constexpr std::size_t shown_whole = 3;

const std::string trace_marker = "\nGoogle Test trace:\n";

// What a failure says, without the rows that the trace names.
std::string
words(const TestPartResult &result)
{
	const std::string message = result.message();
	return message.substr(0, message.find(trace_marker));
}

// The rows that the trace names, innermost first, without their places.
std::string
rows(const TestPartResult &result)
{
	const std::string message = result.message();
	std::size_t at = message.find(trace_marker);
	if (at == std::string::npos)
		return "";
	std::string named;
	for (at += trace_marker.size(); at < message.size();) {
		std::size_t end = message.find('\n', at);
		if (end == std::string::npos)
			end = message.size();
		const std::string line = message.substr(at, end - at);
		const std::size_t text = line.find(": ");
		named += (named.empty() ? "" : "; ") +
		         (text == std::string::npos ? line : line.substr(text + 2));
		at = end + 1;
	}
	return named;
}

std::string
place(const TestPartResult &result)
{
	if (result.file_name() == nullptr)
		return "unknown file";
	return std::string(result.file_name()) + ":" + std::to_string(result.line_number());
}

// Hands every event to GoogleTest's own printer, but a test's failures only
// as said above.
class FoldedFailures : public ::testing::TestEventListener {
public:
	explicit FoldedFailures(::testing::TestEventListener *printer) : printer_(printer)
	{
	}

	void OnTestStart(const ::testing::TestInfo &test) override
	{
		seen_.clear();
		order_.clear();
		printer_->OnTestStart(test);
	}

	void OnTestPartResult(const TestPartResult &result) override
	{
		if (!result.failed()) {
			printer_->OnTestPartResult(result);
			return;
		}
		const std::string said = words(result);
		// Two checks can fail in the same words; each line is shown.
		const std::string key = place(result) + "\n" + said;
		if (const auto found = seen_.find(key); found != seen_.end()) {
			++found->second.more;
			return;
		}
		const std::string row = rows(result);
		seen_[key] = {place(result), row, 0};
		order_.push_back(key);
		if (order_.size() <= shown_whole) {
			printer_->OnTestPartResult(result);
			return;
		}
		std::string first_line = said.substr(0, said.find('\n'));
		if (first_line.ends_with(':'))
			first_line.pop_back();
		const std::string for_row = row.empty() ? "" : ", for " + row;
		std::printf("%s: Failure, not shown whole%s: %s\n", place(result).c_str(),
		            for_row.c_str(), first_line.c_str());
		std::fflush(stdout);
	}

	void OnTestEnd(const ::testing::TestInfo &test) override
	{
		for (const std::string &key : order_) {
			const Seen &first = seen_[key];
			if (first.more == 0)
				continue;
			const std::string as = first.row.empty() ? "above" : "for " + first.row;
			std::printf("%s: %d more %s in the same words as the one %s (each in the "
			            "XML report)\n",
			            first.place.c_str(), first.more,
			            first.more == 1 ? "failure" : "failures", as.c_str());
		}
		std::fflush(stdout);
		// A suite's or the environment's tear-down may fail after this, in
		// the same words, and must be shown, not counted to a test ended.
		seen_.clear();
		order_.clear();
		printer_->OnTestEnd(test);
	}

	void OnTestProgramStart(const ::testing::UnitTest &unit) override
	{
		printer_->OnTestProgramStart(unit);
	}
	void OnTestIterationStart(const ::testing::UnitTest &unit, int iteration) override
	{
		printer_->OnTestIterationStart(unit, iteration);
	}
	void OnEnvironmentsSetUpStart(const ::testing::UnitTest &unit) override
	{
		printer_->OnEnvironmentsSetUpStart(unit);
	}
	void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &unit) override
	{
		printer_->OnEnvironmentsSetUpEnd(unit);
	}
	void OnTestSuiteStart(const ::testing::TestSuite &suite) override
	{
		printer_->OnTestSuiteStart(suite);
	}
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
	void OnTestCaseStart(const ::testing::TestCase &suite) override
	{
		printer_->OnTestCaseStart(suite);
	}
	void OnTestCaseEnd(const ::testing::TestCase &suite) override
	{
		printer_->OnTestCaseEnd(suite);
	}
#endif
	void OnTestDisabled(const ::testing::TestInfo &test) override
	{
		printer_->OnTestDisabled(test);
	}
	void OnTestSuiteEnd(const ::testing::TestSuite &suite) override
	{
		printer_->OnTestSuiteEnd(suite);
	}
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &unit) override
	{
		printer_->OnEnvironmentsTearDownStart(unit);
	}
	void OnEnvironmentsTearDownEnd(const ::testing::UnitTest &unit) override
	{
		printer_->OnEnvironmentsTearDownEnd(unit);
	}
	void OnTestIterationEnd(const ::testing::UnitTest &unit, int iteration) override
	{
		printer_->OnTestIterationEnd(unit, iteration);
	}
	void OnTestProgramEnd(const ::testing::UnitTest &unit) override
	{
		printer_->OnTestProgramEnd(unit);
	}

private:
	struct Seen {
		std::string place; // of the first
		std::string row;   // that the first failed in
		int more;          // failures after it in the same words
	};
	std::unique_ptr<::testing::TestEventListener> printer_;
	std::map<std::string, Seen> seen_;
	std::vector<std::string> order_;
};

} // namespace

int
main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
	if (::testing::TestEventListener *printer =
	            listeners.Release(listeners.default_result_printer()))
		listeners.Append(new FoldedFailures(printer));
	return RUN_ALL_TESTS();
}
