// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The grammar both programs read their replies by: one decimal integer.
#ifndef READ_INT_H
#define READ_INT_H

#include <cstdint>
#include <cstdio>

// The white space that scanf skips in the C locale, the space and the
// controls from tab to carriage return, spelled out rather than asked of
// isspace(), so that no locale can widen it.
constexpr bool
is_c_space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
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
//
// The programs read on one thread, so the stream's lock, which getc takes
// and gives back for every byte, guards nothing: getc_unlocked skips it.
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

	// 2^31 is the largest magnitude in range, that of INT32_MIN.  Once the
	// magnitude has reached it, further digits cannot change the clamped
	// result, so they are consumed without being added; the magnitude stays
	// below 2^31 * 10 + 9, well inside 64 bits.
	constexpr int64_t magnitude_cap = int64_t{1} << 31;
	int64_t magnitude = 0;
	for (; is_digit(c); c = getc_unlocked(in))
		if (magnitude < magnitude_cap)
			magnitude = magnitude * 10 + (c - '0');
	ungetc(c, in);

	const int64_t value = negative ? -magnitude : magnitude;
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

#endif
