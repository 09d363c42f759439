// SPDX-FileCopyrightText: 2026 The sum3 and minus7 authors
// SPDX-License-Identifier: MIT
#include "typist.h"

#include <unistd.h>

namespace {

// What a terminal in the modes it starts in shows of keys typed at it, or
// none where they hold a key whose echo is not known here.
std::optional<std::string>
echo_of(std::string_view keys)
{
	std::string shown;
	for (const char c : keys)
		if (c == '\n')
			shown += "\r\n";
		else if (c >= ' ' && c <= '~')
			shown += c;
		else if (c != '\x04') // end of file, which the terminal does not show
			return std::nullopt;
	return shown;
}

} // namespace

Typist::Typist(const std::vector<Reply> &replies, int keyboard, bool echoed,
               std::string_view typed_ahead)
    : replies_(replies), keyboard_(keyboard), echoed_(echoed),
      echo_(echoed ? echo_of(typed_ahead) : "")
{
}

void
Typist::answer(const std::string &output)
{
	while (!done() && !wrong_) {
		const std::size_t at = prompt_at(output);
		if (at == std::string::npos)
			return;
		seen_ = at + awaited().size();
		const std::string &keys = replies_[next_++].keys;
		echo_ = echoed_ ? echo_of(keys) : "";
		check_call(write(keyboard_, keys.data(), keys.size()) ==
		                   static_cast<ssize_t>(keys.size()),
		           "write to the terminal");
	}
}

std::size_t
Typist::prompt_at(const std::string &output)
{
	const std::string_view rest = std::string_view(output).substr(seen_);
	if (!echo_ ||
	    rest.substr(0, echo_->size()) != std::string_view(*echo_).substr(0, rest.size()))
		return output.find(awaited(), seen_);
	if (rest.size() < echo_->size())
		return std::string::npos;
	const std::string_view shown = rest.substr(echo_->size());
	const std::string_view prompt = awaited();
	if (shown.substr(0, prompt.size()) == prompt)
		return seen_ + echo_->size();
	if (prompt.substr(0, shown.size()) != shown)
		wrong_ = std::string(shown);
	return std::string::npos;
}

std::string
typed_ahead(const Run &how)
{
	std::string typed;
	if (!how.replies.empty())
		for (const Piece &p : how.input)
			for (std::size_t i = 0; i < p.repeat; ++i)
				typed += p.bytes;
	return typed;
}
