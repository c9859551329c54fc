#pragma once

// An in-memory connection for the fuzz targets of the reply loops: it hands out `bytes`
// in pieces whose sizes come from `schedule` (cycled; a zero byte reads as 1), then ends
// as `ending` chooses: an orderly end, a broken connection, or a stall.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Transport.h"

inline ByteReader MemoryReader(std::string_view bytes, std::string_view schedule, uint8_t ending)
{
	struct State
	{
		std::string bytes, schedule;
		size_t at = 0, turn = 0;
	};
	auto state = std::make_shared<State>();
	state->bytes = std::string(bytes);
	state->schedule = schedule.empty() ? std::string(1, '\xff') : std::string(schedule);
	return [state, ending](void* buffer, size_t size, TransportError& failure) -> ssize_t {
		if (state->at == state->bytes.size()) {
			switch (ending % 3) {
			case 0:
				return 0;
			case 1:
				failure = TransportError::kNoReply;
				return -1;
			default:
				failure = TransportError::kTimedOut;
				return -1;
			}
		}
		size_t piece =
		    static_cast<uint8_t>(state->schedule[state->turn++ % state->schedule.size()]);
		piece = std::min({std::max<size_t>(piece * 7, 1), size, state->bytes.size() - state->at});
		memcpy(buffer, state->bytes.data() + state->at, piece);
		state->at += piece;
		return static_cast<ssize_t>(piece);
	};
}
