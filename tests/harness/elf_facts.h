// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The facts of an ELF file that its hardening shows in, read from the file
// itself rather than from whichever readelf is installed.  The file may be
// of either class and either byte order, whatever the machine reading it.
#ifndef ELF_FACTS_H
#define ELF_FACTS_H

#include <cstdint>
#include <string>
#include <vector>

struct ElfFacts {
	bool elf64 = false;
	bool big_endian = false;
	uint16_t machine = 0;            // e_machine
	bool shared_object_type = false; // ET_DYN: position-independent
	std::string interpreter;         // PT_INTERP, the dynamic loader
	std::vector<std::string> needed; // DT_NEEDED
	uint64_t flags = 0;              // DT_FLAGS
	uint64_t flags_1 = 0;            // DT_FLAGS_1
	bool relro_segment = false;      // PT_GNU_RELRO
	bool stack_segment = false;      // PT_GNU_STACK
	bool stack_executable = false;
	std::vector<std::string> dynamic_symbols; // undefined ones included
	// The undefined ones, which the loader binds at start-up.
	std::vector<std::string> imported_symbols;
};

// Throws where the file is not an ELF file or is malformed.
ElfFacts read_elf(const std::string &path);

#endif
