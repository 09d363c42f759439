// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// The input's pieces, served a chunk at a time, so that a piece repeated a
// gigabyte's worth is never held whole.
#ifndef FEED_H
#define FEED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

class Feed {
public:
	explicit Feed(const std::vector<Piece> &pieces) : pieces_(pieces)
	{
	}

	// The bytes not yet taken, refilled when empty; empty at the end.
	std::string_view pending();

	void take(std::size_t n)
	{
		taken_ += n;
	}

private:
	const std::vector<Piece> &pieces_;
	std::size_t piece_ = 0;
	std::size_t repeated_ = 0;
	std::string chunk_;
	std::size_t chunk_piece_ = SIZE_MAX;
	std::size_t chunk_repeats_ = 0;
	std::size_t taken_ = 0;
};

// Writes all the pieces' bytes to fd.
void write_all(int fd, const std::vector<Piece> &input);

#endif
