// The one way both programs take input: a prompt, then one decimal integer.
#ifndef PROMPTED_READ_H
#define PROMPTED_READ_H

#include <algorithm>
#include <cstdint>
#include <cstdio>

// The white space that scanf skips in the C locale.  Spelled out rather
// than asked of isspace(), so that no locale can widen it; as a switch, the
// compiler makes it branches, which keep the loop over a long run of white
// space fast.
constexpr bool
is_c_space(int c)
{
	switch (c) {
	case ' ':
	case '\t':
	case '\n':
	case '\v':
	case '\f':
	case '\r':
		return true;
	default:
		return false;
	}
}

constexpr bool
is_digit(int c)
{
	return c >= '0' && c <= '9';
}

// Reads one integer from in by the grammar of scanf's "%d": white space is
// skipped, then an optional sign and decimal digits are taken, and the first
// byte that cannot continue the number is left unread.  Where no digit comes
// the result is 0, and a sign before it stays consumed, as with scanf.
//
// Where scanf has undefined behaviour and keeps every digit in memory, a
// value outside the int32_t range here is clamped to the nearer end, with
// all its digits consumed, in constant memory.
inline int32_t
read_int(FILE *in)
{
	int c;
	do
		c = getc_unlocked(in);
	while (is_c_space(c));

	bool negative = false;
	if (c == '+' || c == '-') {
		negative = c == '-';
		c = getc_unlocked(in);
	}

	// Once past 2^31, the largest magnitude in range, more digits change
	// nothing, so the magnitude never needs more than 64 bits.
	constexpr int64_t past_range = int64_t{INT32_MAX} + 2;
	int64_t magnitude = 0;
	for (; is_digit(c); c = getc_unlocked(in))
		if (magnitude < past_range)
			magnitude = magnitude * 10 + (c - '0');
	ungetc(c, in);

	const int64_t value = negative ? -magnitude : magnitude;
	return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Writes prompt and reads the reply from standard input.  The prompt is
// flushed first: the C library flushes it for us only when standard output
// is a terminal, and in `sum3 | tee log` it is not.
inline int32_t
prompted_read(const char *prompt)
{
	fputs(prompt, stdout);
	fflush(stdout);
	return read_int(stdin);
}

#endif
