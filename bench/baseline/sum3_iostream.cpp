// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// sum3 as a C++ programmer would write it from its description, on
// iostream.  A baseline to measure against, never shipped.
#include <iostream>

int
main()
{
	int n1 = 0;
	int n2 = 0;
	int n3 = 0;

	std::cout << "Input three integers.\n";
	std::cout << "Integer n1: ";
	std::cin >> n1;
	std::cout << "Integer n2: ";
	std::cin >> n2;
	std::cout << "Integer n3: ";
	std::cin >> n3;
	std::cout << "The sum of three integers is " << n1 + n2 + n3 << ".";
	return 0;
}
