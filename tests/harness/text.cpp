// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "text.h"

std::vector<std::string>
lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
	     at = end + 1)
		lines.push_back(text.substr(at, end - at));
	return lines;
}
