// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Tells when a program has come to wait for input, as the kernel shows it
// in /proc.
#ifndef WAITING_H
#define WAITING_H

#include <string>
#include <sys/types.h>

// Waits until the program, past its exec, sleeps: here, waits for input.
// The launcher's child is told from it by its command line, as under an
// emulator both are the emulator's process.
void wait_until_waiting(pid_t pid, const std::string &program);

#endif
