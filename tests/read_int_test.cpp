// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// read_int against the C library's own "%d" on the same bytes: the same
// value and the same position in the stream, read after read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <stdio_ext.h>
#include <string>
#include <vector>

#include "read_int.h"

namespace {

// A stream of bytes, which the caller locks, as the programs read on one
// thread: the calls that take the lock, ftell and fscanf, would otherwise
// take it at every read, each time a trap into the emulator where qemu-arm
// runs armel's atomics.
FILE *
stream_of(const std::string &bytes)
{
	FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
	if (f == nullptr)
		ADD_FAILURE() << "fmemopen failed";
	else
		__fsetlocking(f, FSETLOCKING_BYCALLER);
	return f;
}

// read_int takes runs of bytes from the stream's buffer a buffer at a time;
// a buffer of a few bytes puts its edge inside the shortest inputs, at every
// place in turn.  The buffer is exactly that size, so that the sanitizers
// see a read past its end.
void
read_through(FILE *f, std::vector<char> &buffer)
{
	if (!buffer.empty() && setvbuf(f, buffer.data(), _IOFBF, buffer.size()) != 0)
		ADD_FAILURE() << "setvbuf failed";
}

// Reads as sum3 does: three times, and one more.
constexpr std::size_t reads = 4;

// What the C library's "%d" made of an input, read after read: the value and
// where the stream was left.
struct ScanfReads {
	std::array<int, reads> values{};
	std::array<long, reads> positions{};
};

// The C library's reads of a stream, which it then closes.  The stream is
// given a buffer of BUFSIZ bytes, as the C library would make one for each
// input, at a cost under emulation; the reads do not depend on its place.
ScanfReads
read_with_scanf(FILE *f)
{
	std::array<char, BUFSIZ> buffer;
	if (setvbuf(f, buffer.data(), _IOFBF, buffer.size()) != 0)
		ADD_FAILURE() << "setvbuf failed";
	ScanfReads libc;
	for (std::size_t i = 0; i < reads; ++i) {
		[[maybe_unused]] const int converted = fscanf(f, "%d", &libc.values[i]);
		libc.positions[i] = ftell(f);
	}
	fclose(f);
	return libc;
}

// Compares read_int with the C library's reads of the same bytes after
// every read; read_int reads through a buffer of buffer_size bytes, or the
// C library's own where 0.
void
expect_reads(const std::string &input, const ScanfReads &libc, std::size_t buffer_size)
{
	FILE *ours = stream_of(input);
	ASSERT_TRUE(ours != nullptr);
	std::vector<char> buffer(buffer_size);
	read_through(ours, buffer);
	for (std::size_t i = 0; i < reads; ++i) {
		const int32_t value = read_int(ours);
		ASSERT_EQ(value, libc.values[i])
		        << "read " << i << " of \"" << input << "\", buffer " << buffer_size;
		ASSERT_EQ(ftell(ours), libc.positions[i])
		        << "read " << i << " of \"" << input << "\", buffer " << buffer_size;
	}
	fclose(ours);
}

// read_int against fscanf on input, through each buffer size in turn.  The
// C library reads it once, through a buffer of its own, for them all: its
// values and positions do not depend on the buffer read_int is given.  Only
// for inputs whose numbers fit an int: beyond, "%d" is undefined.
void
expect_same_as_scanf(const std::string &input, std::span<const std::size_t> sizes)
{
	FILE *libc_stream = stream_of(input);
	ASSERT_TRUE(libc_stream != nullptr);
	const ScanfReads libc = read_with_scanf(libc_stream);
	for (const std::size_t buffer_size : sizes)
		expect_reads(input, libc, buffer_size);
}

// The C library's own buffer, and buffers of one, two and three bytes.
constexpr std::size_t buffer_sizes[] = {0, 1, 2, 3};

TEST(ReadInt, AgreesWithScanfOnShortInputs)
{
	// Each range's ends and the bytes just outside them, so that a range
	// widened or narrowed by one shows: the controls from tab to carriage
	// return with backspace and shift out, the space with 0x1f and '!', the
	// digits with '/' and ':'.
	const std::string alphabet = "019/:+- \t\n\r\b\x0e\x1f!";
	std::string input;
	// Every string up to five bytes long, as numbers in base alphabet.size().
	for (std::size_t length = 0; length <= 5; ++length) {
		std::size_t count = 1;
		for (std::size_t i = 0; i < length; ++i)
			count *= alphabet.size();
		for (std::size_t n = 0; n < count; ++n) {
			input.clear();
			for (std::size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size())
				input += alphabet[rest % alphabet.size()];
			expect_same_as_scanf(input, buffer_sizes);
			if (HasFatalFailure())
				return;
		}
	}
}

// Every byte value as a separator: before, between and after numbers, after
// a sign, alone and doubled.  The short inputs' alphabet holds only the ends
// of each range, so a byte far from them taken for white space or a digit,
// as NEL (0x85) is in some locales, shows here alone.
TEST(ReadInt, AgreesWithScanfAroundEveryByte)
{
	// Each '_' stands for the byte.
	const std::string shapes[] = {"_",   "_5",  "5_6",   "__-7 8", "-_3",
	                              "+_4", "12_", "1 _ 2", "_0_9"};
	for (int b = 0; b <= 0xff; ++b) {
		SCOPED_TRACE("byte " + std::to_string(b));
		for (std::string input : shapes) {
			std::replace(input.begin(), input.end(), '_', static_cast<char>(b));
			expect_same_as_scanf(input, buffer_sizes);
		}
		if (HasFatalFailure())
			return;
	}
}

// Longer inputs made of numbers that fit, with leading zeros, and every
// kind of separator and garbage between them.
TEST(ReadInt, AgreesWithScanfOnRandomInputs)
{
	std::mt19937 random(20261221);
	const std::string separators[] = {" ",
	                                  "\t",
	                                  "\n",
	                                  "\r\n",
	                                  "\v",
	                                  "\f",
	                                  "  \n ",
	                                  "+",
	                                  "-",
	                                  "x",
	                                  ".",
	                                  "\xa0",
	                                  std::string(1, '\0'),
	                                  "\xff"};
	auto pick = [&](std::size_t n) {
		return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
	};
	for (int i = 0; i < 20000; ++i) {
		std::string input;
		for (std::size_t t = pick(6); t > 0; --t) {
			input += separators[pick(std::size(separators))];
			if (pick(3) == 0)
				input += "+-"[pick(2)];
			input += std::string(pick(4), '0');
			input += std::to_string(pick(2147483648));
		}
		const std::size_t buffer_size = pick(8);
		expect_same_as_scanf(input, {&buffer_size, 1});
		if (HasFatalFailure())
			return;
	}
}

struct GivenBack {
	std::string input;
	std::size_t read_first; // bytes read before ungetc
	std::string given_back; // in the order ungetc is called
};

// A byte given back with ungetc that is not the one just read, or before
// any read, goes into the C library's backup area ahead of the buffer;
// read_int reads it, then the buffer, as fscanf does.
TEST(ReadInt, AgreesWithScanfAfterUngetc)
{
	const std::vector<GivenBack> cases = {
	        {"23 4", 0, "1"},       {"23 4", 1, "9"}, {"23 4", 2, "8"},  {"23 4", 0, " "},
	        {"23 4", 0, "-"},       {"  5", 1, "7"},  {"23 4", 0, "21"}, {"", 0, "5"},
	        {"9999999999", 3, "-"}, {"7", 1, "x"},
	};
	for (const GivenBack &c : cases)
		for (const std::size_t buffer_size : buffer_sizes) {
			SCOPED_TRACE(::testing::PrintToString(c.input) + ", " +
			             std::to_string(c.read_first) + " read, " +
			             ::testing::PrintToString(c.given_back) +
			             " given back, buffer " + std::to_string(buffer_size));
			FILE *ours = stream_of(c.input);
			FILE *libc = stream_of(c.input);
			ASSERT_TRUE(ours != nullptr && libc != nullptr);
			std::vector<char> buffer(buffer_size);
			read_through(ours, buffer);
			for (FILE *f : {ours, libc}) {
				for (std::size_t i = 0; i < c.read_first; ++i)
					(void)getc(f);
				for (const char b : c.given_back)
					ungetc(static_cast<unsigned char>(b), f);
			}
			for (int i = 0; i < 2; ++i) {
				const int32_t value = read_int(ours);
				int expected = 0;
				[[maybe_unused]] const int converted =
				        fscanf(libc, "%d", &expected);
				EXPECT_EQ(value, expected) << "read " << i;
				EXPECT_EQ(getc(ours), getc(libc)) << "the byte after read " << i;
			}
			fclose(ours);
			fclose(libc);
		}
}

struct Clamped {
	std::string input;
	int32_t value;
	long end; // where the digits end
};

TEST(ReadInt, ClampsValuesBeyondTheRange)
{
	const std::vector<Clamped> cases = {
	        {"2147483647x", INT32_MAX, 10},
	        {"2147483648x", INT32_MAX, 10},
	        {"+2147483648", INT32_MAX, 11},
	        {"-2147483648x", INT32_MIN, 11},
	        {"-2147483649x", INT32_MIN, 11},
	        // Ten digits still in range, and one digit more.
	        {"21474836470", INT32_MAX, 11},
	        {"-21474836470", INT32_MIN, 12},
	        {"21474836479 1", INT32_MAX, 11},
	        {"-21474836479", INT32_MIN, 12},
	        {"-21474836480", INT32_MIN, 12},
	        {"99999999990", INT32_MAX, 11},
	        {"  4294967296 1", INT32_MAX, 12},
	        {"-4294967303", INT32_MIN, 11},
	        {"18446744073709551616", INT32_MAX, 20},
	        {"-" + std::string(1000, '9') + " 1", INT32_MIN, 1001},
	        {std::string(1000, '9'), INT32_MAX, 1000},
	        {"2147483647" + std::string(1000, '0'), INT32_MAX, 1010},
	        {"0000000000000000000000012 ", 12, 25},
	        {"-00000000000000000000002147483648", INT32_MIN, 33},
	        {"00000000000000000000002147483648", INT32_MAX, 32},
	        {"-00000000000000000000002147483649", INT32_MIN, 33},
	        {"000000000000000000000021474836470", INT32_MAX, 33},
	        {"-000000000000000000000021474836470", INT32_MIN, 34},
	};
	for (const Clamped &c : cases) {
		FILE *f = stream_of(c.input);
		ASSERT_NE(f, nullptr);
		EXPECT_EQ(read_int(f), c.value) << c.input;
		EXPECT_EQ(ftell(f), c.end) << c.input;
		fclose(f);
	}
}

// The glibc build takes runs of bytes from the stdio buffer, as configure's
// "read_int:" line says: should the header's test of the C library stop
// matching glibc, every byte would come through getc_unlocked, and every
// other test would still pass, only slower.
TEST(ReadInt, TakesRunsFromTheBufferOnGlibc)
{
	EXPECT_EQ(read_int_reads_in_bulk, READ_INT_CONFIGURED_IN_BULK)
	        << "configure's read_int: line says otherwise than the header";
#if !defined(__GLIBC__) || defined(__UCLIBC__)
	GTEST_SKIP() << "not glibc: every C library but glibc takes every byte through "
	                "getc_unlocked";
#elif defined(READ_INT_PORTABLE)
	EXPECT_FALSE(READ_INT_CONFIGURED_IN_BULK) << "built with READ_INT_PORTABLE";
#else
	EXPECT_TRUE(READ_INT_CONFIGURED_IN_BULK)
	        << "configured on glibc, the build reads every byte through getc_unlocked";
#endif
}

} // namespace
