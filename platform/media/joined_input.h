// One input of a join as it is read: its streams' places in the output, its next packet, and
// the clock its packets go on by when its parts restart theirs.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/media/av_handles.h"

namespace zephyra::media {

inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

struct JoinedInput {
  std::string name;
  InputContext context;
  std::vector<int> output_of;  // per input stream: its output stream, -1 when left out
  Packet next;                 // the input's next packet to write, once read
  bool ended = false;
  bool transport_stream = false;  // MPEG-TS
  // A restarted clock: every step back so far (microseconds), and per input stream what of
  // it that stream has taken on (a stream meets the restart a few packets after another).
  int64_t steps = 0;
  std::vector<int64_t> offset;    // per input stream (µs)
  std::vector<int64_t> last_dts;  // per input stream, in its time base, offset added
  std::vector<int64_t> end_of;    // per input stream: the end of its latest packet (µs)
  int64_t end = kNoTime;  // the latest end of all its packets (µs)
};

// Parts laid end to end may restart their clock (an HLS discontinuity: an advert, another
// encode): from a step back on, the input's packets go on from where it had come. Moves the
// packet just read (in its stream's time base) onto that clock.
void continue_timeline(JoinedInput& input, AVPacket& packet);

}  // namespace zephyra::media
