// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// minus7: ask for an integer and print it less 7.
#include <cstdint>
#include <cstdio>

#include "streams.h"

// x - 7 modulo 2^32, so that the smallest value wraps to the top of the
// range instead of overflowing.
constexpr int32_t
minus_seven(int32_t x)
{
	return static_cast<int32_t>(static_cast<uint32_t>(x) - 7U);
}

int
main()
{
	StreamErrors errors;
	const int32_t x = prompted_read("Input integer: x = ", errors);
	wrote(fprintf(stdout, "Result: x - 7 = %d\n", minus_seven(x)), errors);
	return close_streams("minus7", errors);
}
