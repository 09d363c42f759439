// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
/* What every program linked against libc pays before it does anything. */
int
main(void)
{
	return 0;
}
