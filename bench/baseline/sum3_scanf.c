// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
/* sum3 as a C programmer would write it from its description: scanf and
 * printf, nothing checked.  A baseline to measure against, never shipped. */
#include <stdio.h>

int
main(void)
{
	int n1 = 0, n2 = 0, n3 = 0;

	puts("Input three integers.");
	printf("Integer n1: ");
	scanf("%d", &n1);
	printf("Integer n2: ");
	scanf("%d", &n2);
	printf("Integer n3: ");
	scanf("%d", &n3);
	printf("The sum of three integers is %d.", n1 + n2 + n3);
	return 0;
}
