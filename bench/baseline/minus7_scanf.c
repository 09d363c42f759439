// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
/* minus7 as a C programmer would write it from its description: scanf and
 * printf, nothing checked.  A baseline to measure against, never shipped. */
#include <stdio.h>

int
main(void)
{
	int x = 0;

	printf("Input integer: x = ");
	scanf("%d", &x);
	printf("Result: x - 7 = %d\n", x - 7);
	return 0;
}
