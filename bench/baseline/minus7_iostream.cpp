// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// minus7 as a C++ programmer would write it from its description, on
// iostream.  A baseline to measure against, never shipped.
#include <iostream>

int
main()
{
	int x = 0;

	std::cout << "Input integer: x = ";
	std::cin >> x;
	std::cout << "Result: x - 7 = " << x - 7 << "\n";
	return 0;
}
