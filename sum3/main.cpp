// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// sum3: ask for three integers and print their sum.
#include <cstdint>
#include <cstdio>

#include "streams.h"

// The sum modulo 2^32, the way the machine adds, without the undefined
// behaviour of signed overflow.
constexpr int32_t
wrapping_sum(int32_t a, int32_t b, int32_t c)
{
	const uint32_t sum =
	        static_cast<uint32_t>(a) + static_cast<uint32_t>(b) + static_cast<uint32_t>(c);
	return static_cast<int32_t>(sum);
}

int
main()
{
	StreamErrors errors;
	wrote(fputs("Input three integers.\n", stdout), errors);
	const int32_t n1 = prompted_read("Integer n1: ", errors);
	const int32_t n2 = prompted_read("Integer n2: ", errors);
	const int32_t n3 = prompted_read("Integer n3: ", errors);
	const int32_t sum = wrapping_sum(n1, n2, n3);
	wrote(fprintf(stdout, "The sum of three integers is %d.", sum), errors);
	return close_streams("sum3", errors);
}
