// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#ifndef BUILD_PATHS_H
#define BUILD_PATHS_H

// Where the tests find this build's programs and the clone's files they
// read.  The paths are spelt in build_paths.cpp alone, so that the other
// files compile to the same bytes in a clone elsewhere, which the cross
// check's compiler cache then keeps once for all clones.
namespace build_paths {

extern const char sum3[];
extern const char minus7[];
extern const char allocate[];
extern const char sleeper[];
extern const char writes[];
extern const char readme[];
extern const char releases[];
extern const char scratch[];
extern const char hardening_facts[];

} // namespace build_paths

#endif
