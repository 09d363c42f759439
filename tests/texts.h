// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// What the programs write, as the tests expect it byte for byte.
#ifndef TEXTS_H
#define TEXTS_H

#include <string>

namespace texts {

// puts writes the banner and ends its line.
inline const std::string sum3_banner = "Input three integers.";
inline const std::string sum3_prompts[3] = {"Integer n1: ", "Integer n2: ", "Integer n3: "};
// What sum3 writes before it waits for its first reply.
inline const std::string sum3_start = sum3_banner + "\n" + sum3_prompts[0];
inline const std::string minus7_prompt = "Input integer: x = ";

inline std::string
sum3_result(const std::string &sum)
{
	return "The sum of three integers is " + sum + ".";
}

inline std::string
minus7_result(const std::string &result)
{
	return "Result: x - 7 = " + result + "\n";
}

// All that sum3 writes when its replies come from a pipe or a file.
inline std::string
sum3_output(const std::string &sum)
{
	return sum3_start + sum3_prompts[1] + sum3_prompts[2] + sum3_result(sum);
}

inline std::string
minus7_output(const std::string &result)
{
	return minus7_prompt + minus7_result(result);
}

} // namespace texts

#endif
