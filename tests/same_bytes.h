// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Outputs compared byte for byte, a difference shown as the few bytes
// around the first that differs, so that the rows a slip fails read alike.
#ifndef SAME_BYTES_H
#define SAME_BYTES_H

#include <gtest/gtest.h>

#include <string>

// For EXPECT_PRED_FORMAT2(same_bytes, actual, expected).  What was expected
// is not named: every check of one output that a slip fails then says the
// same words, and the file and line say which check it was.
::testing::AssertionResult same_bytes(const char *actual_expression,
                                      const char *expected_expression, const std::string &actual,
                                      const std::string &expected);

#endif
