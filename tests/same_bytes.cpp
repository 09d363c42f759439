// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "same_bytes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

// Bytes shown before the first that differs, which say where it is, and
// from it on, which say how it differs.
constexpr std::size_t before = 20;
constexpr std::size_t after = 10;

// Bytes as a C string literal holds them; a hex digit after a \x escape is
// escaped too, as the escape would take it in.
std::string
escaped(std::string_view bytes)
{
	std::string text;
	bool after_hex = false;
	for (const char c : bytes) {
		const auto byte = static_cast<unsigned char>(c);
		const bool hex = after_hex && std::isxdigit(byte) != 0;
		after_hex = false;
		if (c == '\n') {
			text += "\\n";
		} else if (c == '\t') {
			text += "\\t";
		} else if (c == '\r') {
			text += "\\r";
		} else if (c == '\\' || c == '"') {
			text += '\\';
			text += c;
		} else if (hex || byte < 0x20 || byte >= 0x7f) {
			char code[5];
			std::snprintf(code, sizeof code, "\\x%02X", byte);
			text += code;
			after_hex = true;
		} else {
			text += c;
		}
	}
	return text;
}

// The bytes from `from` to `after` past `at`, quoted, and marked where the
// text goes on beyond them on either side.
std::string
window(const std::string &bytes, std::size_t from, std::size_t at)
{
	const std::string_view all = bytes;
	std::string shown = from > 0 ? "...\"" : "\"";
	shown += escaped(all.substr(from, at - from + after)) + "\"";
	if (bytes.size() > at + after)
		shown += "...";
	return shown;
}

} // namespace

::testing::AssertionResult
same_bytes(const char *actual_expression, const char * /*expected_expression*/,
           const std::string &actual, const std::string &expected)
{
	if (actual == expected)
		return ::testing::AssertionSuccess();
	const std::size_t at = static_cast<std::size_t>(
	        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end())
	                .first -
	        actual.begin());
	const std::string name = actual_expression;
	const std::string how = std::to_string(at) + " equal bytes";
	std::string said;
	if (at == actual.size())
		said = name + " ends after " + how + "; what was expected goes on:";
	else if (at == expected.size())
		said = name + " goes on after the " + how + " that were expected:";
	else
		said = name + " differs from what was expected after " + how + ":";
	const std::size_t from = at > before ? at - before : 0;
	const std::string got = "  got:      ";
	const std::size_t caret = got.size() + (from > 0 ? 4 : 1) +
	                          escaped(std::string_view(actual).substr(from, at - from)).size();
	return ::testing::AssertionFailure() << said << "\n"
	                                     << got << window(actual, from, at) << "\n"
	                                     << "  expected: " << window(expected, from, at) << "\n"
	                                     << std::string(caret, ' ') << "^";
}
