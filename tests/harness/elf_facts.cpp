// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "elf_facts.h"

#include <array>
#include <bit>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// The file's bytes, with reads that are checked against its size and put
// into the reading machine's byte order.
class Image {
public:
	explicit Image(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		if (!in)
			throw std::runtime_error("cannot open " + path);
		bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	void set_big_endian(bool big)
	{
		swap_ = big != (std::endian::native == std::endian::big);
	}

	// Offsets are the file's own, 64 bits wide even where size_t is 32.
	template <typename T> T at(uint64_t offset) const
	{
		if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
			throw std::runtime_error("ELF structure past the end of the file");
		T value;
		std::memcpy(&value, bytes_.data() + static_cast<std::size_t>(offset), sizeof(T));
		return value;
	}

	// A field of a structure read with at(), in this machine's order.
	template <typename T> T host(T field) const
	{
		static_assert(std::is_integral_v<T>);
		if (!swap_ || sizeof(T) == 1)
			return field;
		using U = std::make_unsigned_t<T>;
		auto in = static_cast<U>(field);
		U out = 0;
		for (std::size_t i = 0; i < sizeof(T); ++i, in = static_cast<U>(in >> 8))
			out = static_cast<U>((out << 8) | (in & 0xff));
		return static_cast<T>(out);
	}

	std::string string_at(uint64_t offset) const
	{
		if (offset >= bytes_.size())
			throw std::runtime_error("ELF string past the end of the file");
		const auto start = static_cast<std::size_t>(offset);
		const std::size_t end = bytes_.find('\0', start);
		return bytes_.substr(start, end - start);
	}

private:
	std::string bytes_;
	bool swap_ = false;
};

// The structures of one ELF class.
struct Elf32 {
	using Ehdr = Elf32_Ehdr;
	using Phdr = Elf32_Phdr;
	using Shdr = Elf32_Shdr;
	using Sym = Elf32_Sym;
	using Dyn = Elf32_Dyn;
};

struct Elf64 {
	using Ehdr = Elf64_Ehdr;
	using Phdr = Elf64_Phdr;
	using Shdr = Elf64_Shdr;
	using Sym = Elf64_Sym;
	using Dyn = Elf64_Dyn;
};

template <typename Class>
void
read_segments(const Image &image, const typename Class::Ehdr &header, ElfFacts &facts)
{
	const uint64_t count = image.host(header.e_phnum);
	const uint64_t size = image.host(header.e_phentsize);
	for (uint64_t i = 0; i < count; ++i) {
		const auto segment =
		        image.at<typename Class::Phdr>(image.host(header.e_phoff) + i * size);
		const uint32_t type = image.host(segment.p_type);
		if (type == PT_INTERP)
			facts.interpreter = image.string_at(image.host(segment.p_offset));
		if (type == PT_GNU_RELRO)
			facts.relro_segment = true;
		if (type == PT_GNU_STACK) {
			facts.stack_segment = true;
			facts.stack_executable = (image.host(segment.p_flags) & PF_X) != 0;
		}
	}
}

// The dynamic section and the dynamic symbols each name, in sh_link, the
// string table their names are in.
template <typename Class>
void
read_dynamic(const Image &image, const typename Class::Ehdr &header, const std::string &path,
             ElfFacts &facts)
{
	const uint64_t count = image.host(header.e_shnum);
	std::vector<typename Class::Shdr> all;
	all.reserve(static_cast<std::size_t>(count));
	for (uint64_t i = 0; i < count; ++i)
		all.push_back(image.at<typename Class::Shdr>(image.host(header.e_shoff) +
		                                             i * image.host(header.e_shentsize)));
	for (const auto &s : all) {
		const uint32_t type = image.host(s.sh_type);
		if (type != SHT_DYNAMIC && type != SHT_DYNSYM)
			continue;
		const uint64_t entry_size = image.host(s.sh_entsize);
		if (image.host(s.sh_link) >= all.size() || entry_size == 0)
			throw std::runtime_error(path + ": a malformed dynamic section");
		const uint64_t strings = image.host(all[image.host(s.sh_link)].sh_offset);
		const uint64_t start = image.host(s.sh_offset);
		const uint64_t end = start + image.host(s.sh_size);
		for (uint64_t at = start; at + entry_size <= end; at += entry_size) {
			if (type == SHT_DYNSYM) {
				const auto symbol = image.at<typename Class::Sym>(at);
				std::string name =
				        image.string_at(strings + image.host(symbol.st_name));
				if (image.host(symbol.st_shndx) == SHN_UNDEF && !name.empty())
					facts.imported_symbols.push_back(name);
				facts.dynamic_symbols.push_back(std::move(name));
				continue;
			}
			const auto entry = image.at<typename Class::Dyn>(at);
			const auto tag = image.host(entry.d_tag);
			const uint64_t value = image.host(entry.d_un.d_val);
			if (tag == DT_NEEDED)
				facts.needed.push_back(image.string_at(strings + value));
			else if (tag == DT_FLAGS)
				facts.flags = value;
			else if (tag == DT_FLAGS_1)
				facts.flags_1 = value;
		}
	}
}

template <typename Class>
void
read_class(const Image &image, const std::string &path, ElfFacts &facts)
{
	const auto header = image.at<typename Class::Ehdr>(0);
	facts.machine = image.host(header.e_machine);
	facts.shared_object_type = image.host(header.e_type) == ET_DYN;
	read_segments<Class>(image, header, facts);
	read_dynamic<Class>(image, header, path, facts);
}

} // namespace

ElfFacts
read_elf(const std::string &path)
{
	Image image(path);
	const auto ident = image.at<std::array<unsigned char, EI_NIDENT>>(0);
	const bool known_class = ident[EI_CLASS] == ELFCLASS32 || ident[EI_CLASS] == ELFCLASS64;
	const bool known_order = ident[EI_DATA] == ELFDATA2LSB || ident[EI_DATA] == ELFDATA2MSB;
	if (std::memcmp(ident.data(), ELFMAG, SELFMAG) != 0 || !known_class || !known_order)
		throw std::runtime_error(path + " is not an ELF file");

	ElfFacts facts;
	facts.elf64 = ident[EI_CLASS] == ELFCLASS64;
	facts.big_endian = ident[EI_DATA] == ELFDATA2MSB;
	image.set_big_endian(facts.big_endian);
	if (facts.elf64)
		read_class<Elf64>(image, path, facts);
	else
		read_class<Elf32>(image, path, facts);
	return facts;
}
