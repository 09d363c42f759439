// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The run's exchange with the program while it runs.
#ifndef EXCHANGE_H
#define EXCHANGE_H

#include <sys/types.h>

#include "fd.h"
#include "feed.h"
#include "inject.h"
#include "process.h"
#include "typist.h"

// Feeds the child its input, types its replies, answers the calls the
// injector's filter stopped, and collects its output until it closes both
// of its output streams.
void exchange(pid_t pid, Feed &feed, Fd &writer, Typist &typist, Fd &out, Fd &err,
              Injector *injector, Outcome &outcome);

#endif
