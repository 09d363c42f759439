// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "build_paths.h"

namespace build_paths {

const char sum3[] = SUM3_PATH;
const char minus7[] = MINUS7_PATH;
const char allocate[] = ALLOCATE_PATH;
const char sleeper[] = SLEEPER_PATH;
const char writes[] = WRITES_PATH;
const char readme[] = README_PATH;
const char releases[] = RELEASES_PATH;
const char scratch[] = SCRATCH_DIR;
const char hardening_facts[] = HARDENING_FACTS_PATH;

} // namespace build_paths
