// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "launcher.h"

const char measure_path[] = MEASURE_PATH;
