// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "elf_facts.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The file's bytes, with reads that are checked against its size.
class Image {
public:
	explicit Image(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		if (!in)
			throw std::runtime_error("cannot open " + path);
		bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	template <typename T> T at(uint64_t offset) const
	{
		if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
			throw std::runtime_error("ELF structure past the end of the file");
		T value;
		std::memcpy(&value, bytes_.data() + offset, sizeof(T));
		return value;
	}

	std::string string_at(uint64_t offset) const
	{
		if (offset >= bytes_.size())
			throw std::runtime_error("ELF string past the end of the file");
		const std::size_t end = bytes_.find('\0', offset);
		return bytes_.substr(offset, end - offset);
	}

private:
	std::string bytes_;
};

std::vector<Elf64_Shdr>
sections(const Image &image, const Elf64_Ehdr &header)
{
	std::vector<Elf64_Shdr> all;
	all.reserve(header.e_shnum);
	for (uint64_t i = 0; i < header.e_shnum; ++i)
		all.push_back(image.at<Elf64_Shdr>(header.e_shoff + i * header.e_shentsize));
	return all;
}

} // namespace

ElfFacts
read_elf(const std::string &path)
{
	const Image image(path);
	const auto header = image.at<Elf64_Ehdr>(0);
	if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
	    header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
		throw std::runtime_error(path + " is not a 64-bit little-endian ELF file");

	ElfFacts facts;
	facts.shared_object_type = header.e_type == ET_DYN;
	for (uint64_t i = 0; i < header.e_phnum; ++i) {
		const auto segment = image.at<Elf64_Phdr>(header.e_phoff + i * header.e_phentsize);
		if (segment.p_type == PT_GNU_RELRO)
			facts.relro_segment = true;
		if (segment.p_type == PT_GNU_STACK) {
			facts.stack_segment = true;
			facts.stack_executable = (segment.p_flags & PF_X) != 0;
		}
	}

	// The dynamic section and the dynamic symbols each name, in sh_link,
	// the string table their names are in.
	const std::vector<Elf64_Shdr> all = sections(image, header);
	for (const Elf64_Shdr &s : all) {
		if (s.sh_type != SHT_DYNAMIC && s.sh_type != SHT_DYNSYM)
			continue;
		if (s.sh_link >= all.size() || s.sh_entsize == 0)
			throw std::runtime_error(path + ": a malformed dynamic section");
		const uint64_t strings = all[s.sh_link].sh_offset;
		for (uint64_t at = s.sh_offset; at + s.sh_entsize <= s.sh_offset + s.sh_size;
		     at += s.sh_entsize) {
			if (s.sh_type == SHT_DYNSYM) {
				const auto symbol = image.at<Elf64_Sym>(at);
				facts.dynamic_symbols.push_back(
				        image.string_at(strings + symbol.st_name));
				continue;
			}
			const auto entry = image.at<Elf64_Dyn>(at);
			if (entry.d_tag == DT_NEEDED)
				facts.needed.push_back(image.string_at(strings + entry.d_un.d_val));
			else if (entry.d_tag == DT_FLAGS)
				facts.flags = entry.d_un.d_val;
			else if (entry.d_tag == DT_FLAGS_1)
				facts.flags_1 = entry.d_un.d_val;
		}
	}
	return facts;
}
