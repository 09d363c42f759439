// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "feed.h"

#include <algorithm>
#include <unistd.h>

std::string_view
Feed::pending()
{
	while (chunk_.size() == taken_ && piece_ < pieces_.size()) {
		const Piece &p = pieces_[piece_];
		const std::size_t per_chunk = std::max<std::size_t>(
		        1, (std::size_t{64} * 1024) / std::max<std::size_t>(1, p.bytes.size()));
		const std::size_t n = std::min(per_chunk, p.repeat - repeated_);
		// Chunks of a long run are all alike: make each only once.
		if (chunk_piece_ != piece_ || chunk_repeats_ != n) {
			chunk_.clear();
			for (std::size_t i = 0; i < n; ++i)
				chunk_ += p.bytes;
			chunk_piece_ = piece_;
			chunk_repeats_ = n;
		}
		taken_ = 0;
		repeated_ += n;
		if (repeated_ == p.repeat) {
			++piece_;
			repeated_ = 0;
		}
	}
	return std::string_view(chunk_).substr(taken_);
}

void
write_all(int fd, const std::vector<Piece> &input)
{
	Feed feed(input);
	for (std::string_view p = feed.pending(); !p.empty(); p = feed.pending()) {
		const ssize_t n = write(fd, p.data(), p.size());
		check_call(n > 0, "write input");
		feed.take(static_cast<std::size_t>(n));
	}
}
