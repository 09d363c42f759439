// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to read_int, read after read to the end as the
// programs would, and checks every value and position against a model of
// the "%d" grammar written apart from it, and against the C library's own
// fscanf("%d") wherever the value fits and scanf's result is defined.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "read_int.h"

namespace {

// What one read should give, found by looking at the bytes themselves.
struct Expected {
	int32_t value;
	std::size_t end;
	bool fits; // the digits, if any, stand for a value in range
};

Expected
model(std::string_view bytes, std::size_t at)
{
	constexpr std::string_view white = " \t\n\v\f\r";
	while (at < bytes.size() && white.find(bytes[at]) != std::string_view::npos)
		++at;
	bool negative = false;
	if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-'))
		negative = bytes[at++] == '-';
	while (at < bytes.size() && bytes[at] == '0')
		++at;
	const std::size_t first = at;
	while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
		++at;

	// The significant digits, compared as text with the range's ends.
	const std::string_view digits = bytes.substr(first, at - first);
	const std::string_view limit = negative ? "2147483648" : "2147483647";
	const bool fits =
	        digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
	if (!fits)
		return {negative ? INT32_MIN : INT32_MAX, at, false};
	int64_t magnitude = 0;
	for (const char d : digits)
		magnitude = magnitude * 10 + (d - '0');
	return {static_cast<int32_t>(negative ? -magnitude : magnitude), at, true};
}

[[noreturn]] void
disagree(const char *what, std::string_view bytes, std::size_t at, long got, long want)
{
	fprintf(stderr, "read_int disagrees on %s at offset %zu: got %ld, want %ld\ninput:", what,
	        at, got, want);
	for (const char c : bytes)
		fprintf(stderr, " %02x", static_cast<unsigned char>(c));
	fputc('\n', stderr);
	abort();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	const std::string_view bytes(reinterpret_cast<const char *>(data), size);
	FILE *ours = fmemopen(const_cast<uint8_t *>(data), size, "r");
	FILE *libc = fmemopen(const_cast<uint8_t *>(data), size, "r");
	if (ours == nullptr || libc == nullptr)
		abort();
	// read_int takes runs of bytes from the stream's buffer; a buffer of
	// one to eight bytes, picked by the input's size, puts its edges
	// inside the runs.  Exactly that size, so that a read past its end is
	// seen.  Inputs of a size divisible by nine keep the library's own.
	std::vector<char> buffer(size % 9);
	if (!buffer.empty() && setvbuf(ours, buffer.data(), _IOFBF, buffer.size()) != 0)
		abort();

	for (std::size_t at = 0; at < size;) {
		const Expected want = model(bytes, at);
		const int32_t value = read_int(ours);
		const auto end = static_cast<std::size_t>(ftell(ours));
		if (value != want.value)
			disagree("the value", bytes, at, value, want.value);
		if (end != want.end)
			disagree("the end", bytes, at, static_cast<long>(end),
			         static_cast<long>(want.end));

		if (want.fits) {
			int scanned = 0;
			[[maybe_unused]] const int converted = fscanf(libc, "%d", &scanned);
			if (value != scanned)
				disagree("the value scanf gives", bytes, at, value, scanned);
			if (ftell(libc) != ftell(ours))
				disagree("the end scanf leaves", bytes, at, static_cast<long>(end),
				         ftell(libc));
		} else {
			fseek(libc, static_cast<long>(end), SEEK_SET);
		}

		// A byte that no read can pass, such as a letter, would stop the
		// programs' later reads; step over it to try the rest.
		if (end == at) {
			(void)getc(ours);
			(void)getc(libc);
		}
		at = static_cast<std::size_t>(ftell(ours));
	}
	fclose(ours);
	fclose(libc);
	return 0;
}
