// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Text as the tests read it: what a program wrote, or a file's lines.
#ifndef TEXT_H
#define TEXT_H

#include <string>
#include <vector>

// The lines of text, in their order, each without its line end.  Bytes
// after the last line end make no line, as a line is what a line end ends.
std::vector<std::string> lines_of(const std::string &text);

#endif
