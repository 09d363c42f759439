// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
// Types the replies at a terminal's master side, each once its prompt has
// come out after the echo of the keys before.  The prompt is all that comes
// there, so that output which is not the start of it is known at once to be
// wrong, however slow the machine.  After keys whose echo is not known, the
// prompt is looked for anywhere, and only the patience tells.
#ifndef TYPIST_H
#define TYPIST_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

class Typist {
public:
	Typist(const std::vector<Reply> &replies, int keyboard, bool echoed,
	       std::string_view typed_ahead);

	bool done() const
	{
		return next_ == replies_.size();
	}
	const std::string &awaited() const
	{
		return replies_[next_].prompt;
	}
	// Where the output since the last reply, past its echo, can no longer
	// become the prompt awaited: what came instead, or none.
	const std::optional<std::string> &wrong() const
	{
		return wrong_;
	}

	void answer(const std::string &output);

private:
	// Where the prompt awaited starts in output, or npos.
	std::size_t prompt_at(const std::string &output);

	const std::vector<Reply> &replies_;
	int keyboard_;
	bool echoed_;
	std::optional<std::string> echo_; // of the keys last typed
	std::size_t next_ = 0;
	std::size_t seen_ = 0;
	std::optional<std::string> wrong_;
};

// The input typed ahead at a terminal as a user has it, which is echoed
// too: "" where the run has no replies.
std::string typed_ahead(const Run &how);

#endif
