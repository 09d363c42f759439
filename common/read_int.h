// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The grammar both programs read their replies by: one decimal integer.
#ifndef READ_INT_H
#define READ_INT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The white space that scanf skips in the C locale, the space and the
// controls from tab to carriage return, spelled out rather than asked of
// isspace(), so that no locale can widen it.
constexpr bool
is_c_space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool
is_digit(int c)
{
	return c >= '0' && c <= '9';
}

// is_c_space of every byte, looked up in one load where a long run of white
// space is skipped; made by the compiler, never at run time.
consteval std::array<bool, 256>
c_space_table()
{
	std::array<bool, 256> table{};
	for (std::size_t byte = 0; byte < table.size(); ++byte)
		table[byte] = is_c_space(static_cast<int>(byte));
	return table;
}

constexpr std::array<bool, 256> is_c_space_byte = c_space_table();

// The bytes that the stream has buffered and not yet handed out, where the
// C library lets us see them.  glibc's own getc_unlocked takes the next byte
// at _IO_read_ptr while that is below _IO_read_end, and moves the pointer on;
// gnulib's freadptr reads the same two fields.  After an ungetc that had to
// leave the buffer, the two fields point into the backup area that holds the
// byte given back, and getc_unlocked reads them all the same: so a run taken
// from them and the pointer set once past it is what as many getc_unlocked
// calls would have done, and getc_unlocked itself is left to refill, to
// leave the backup area and to see the end of input.  uClibc also defines
// __GLIBC__, with a FILE of its own.  Elsewhere no byte is seen, and every
// byte comes through getc_unlocked; READ_INT_PORTABLE, the build's switch,
// takes that path on glibc too, so that it is tested.
#if defined(__GLIBC__) && !defined(__UCLIBC__) && defined(_IO_EOF_SEEN) &&                         \
        !defined(READ_INT_PORTABLE)
constexpr bool read_int_reads_in_bulk = true;

inline char *
buffered_begin(FILE *in)
{
	return in->_IO_read_ptr;
}

inline char *
buffered_end(FILE *in)
{
	return in->_IO_read_end;
}

inline void
consume_buffered_to(FILE *in, char *next)
{
	in->_IO_read_ptr = next;
}

// Gives back c, the byte getc_unlocked has just taken, as ungetc does when
// the byte is still where it was read, without ungetc's call and the
// symbol the loader would bind for it.
inline void
give_back(FILE *in, int c)
{
	if (c != EOF)
		--in->_IO_read_ptr;
}
#else
constexpr bool read_int_reads_in_bulk = false;

inline char *
buffered_begin(FILE *)
{
	return nullptr;
}

inline char *
buffered_end(FILE *)
{
	return nullptr;
}

inline void
consume_buffered_to(FILE *, char *)
{
}

inline void
give_back(FILE *in, int c)
{
	ungetc(c, in);
}
#endif

inline unsigned char
byte_at(const char *p)
{
	return static_cast<unsigned char>(*p);
}

// Skips white space and returns the byte after it, consumed, or EOF.
inline int
skip_white_space(FILE *in)
{
	int c;
	do {
		// Where no byte is seen, both ends are null, and cppcheck reads
		// next < null as next < 0; the loop runs no time.  next != end
		// would do, but costs a store at every refill of the buffer.
		char *next = buffered_begin(in);
		const char *const end = buffered_end(in);
		// cppcheck-suppress pointerLessThanZero
		while (next < end && is_c_space_byte[byte_at(next)])
			++next;
		consume_buffered_to(in, next);
		c = getc_unlocked(in);
	} while (is_c_space(c));
	return c;
}

// 2^31 is the largest magnitude in range, that of INT32_MIN.  Once the
// magnitude has reached it, further digits cannot change the clamped result,
// so they are consumed without being added; the magnitude stays below
// 2^31 * 10 + 9, well inside 64 bits.
constexpr int64_t
add_digit(int64_t magnitude, int digit)
{
	constexpr int64_t magnitude_cap = int64_t{1} << 31;
	if (magnitude < magnitude_cap)
		return magnitude * 10 + (digit - '0');
	return magnitude;
}

// Takes the run of digits that starts with c, none where c is no digit,
// and returns its magnitude, clamped as add_digit says; the byte after the
// run is given back, to be read next.
inline int64_t
take_digits(FILE *in, int c)
{
	int64_t magnitude = 0;
	while (is_digit(c)) {
		magnitude = add_digit(magnitude, c);
		char *next = buffered_begin(in);
		const char *const end = buffered_end(in);
		// cppcheck-suppress pointerLessThanZero ; as in skip_white_space
		for (; next < end && is_digit(byte_at(next)); ++next)
			magnitude = add_digit(magnitude, byte_at(next));
		consume_buffered_to(in, next);
		c = getc_unlocked(in);
	}
	give_back(in, c);
	return magnitude;
}

// Reads one integer from in by the grammar of scanf's "%d": white space is
// skipped, then an optional sign and decimal digits are taken, and the first
// byte that cannot continue the number is left unread.  Where no digit comes
// the result is 0, and a sign before it stays consumed, as with scanf.
//
// Where scanf has undefined behaviour and keeps every digit in memory, a
// value outside the int32_t range here is clamped to the nearer end, with
// all its digits consumed, in constant memory.
//
// The programs read on one thread, so the stream's lock, which getc takes
// and gives back for every byte, guards nothing: getc_unlocked skips it, and
// so do the runs read from the stream's buffer.
inline int32_t
read_int(FILE *in)
{
	int c = skip_white_space(in);

	bool negative = false;
	if (c == '+' || c == '-') {
		negative = c == '-';
		c = getc_unlocked(in);
	}

	const int64_t magnitude = take_digits(in, c);

	const int64_t value = negative ? -magnitude : magnitude;
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

#endif
