// The clock of an input whose parts restart theirs.
#include "platform/media/joined_input.h"

#include <algorithm>

namespace zephyra::media {

// Each stream takes the same step when it meets the restart, so they stay in sync; a stream
// that began a little before the others there moves on by that little more, never back.
void continue_timeline(JoinedInput& input, AVPacket& packet) {
  const int index = packet.stream_index;
  const AVStream& stream = *input.context->streams[index];
  const auto in_us = [&](int64_t at) { return av_rescale_q(at, stream.time_base, AV_TIME_BASE_Q); };
  const auto move_by = [&](int64_t us) {
    const int64_t by = av_rescale_q(us, AV_TIME_BASE_Q, stream.time_base);
    if (packet.pts != AV_NOPTS_VALUE) packet.pts += by;
    if (packet.dts != AV_NOPTS_VALUE) packet.dts += by;
  };
  move_by(input.offset[index]);
  const auto at = [&] { return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts; };
  if (at() == AV_NOPTS_VALUE) return;
  int64_t& last = input.last_dts[index];
  if (last != kNoTime && at() < last) {
    // A stream that has taken every step so far meets a new restart: it goes on at the end.
    if (input.offset[index] >= input.steps)
      input.steps = input.offset[index] + input.end - in_us(at());
    const int64_t step = input.steps - input.offset[index];
    input.offset[index] = input.steps;
    move_by(step);
    if (at() <= last) {
      const int64_t more = input.end_of[index] - in_us(at());
      input.offset[index] += more;
      move_by(more);
    }
  }
  last = at();
  input.end_of[index] = in_us(at() + std::max<int64_t>(packet.duration, 0));
  input.end = std::max(input.end, input.end_of[index]);
}

}  // namespace zephyra::media
