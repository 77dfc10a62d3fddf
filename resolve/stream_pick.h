// A person's choice of one video's stream, made over its offer (stream_offer.h) instead of the
// quality setting.
#pragma once

#include <map>
#include <string>

namespace zephyra {

struct StreamPick {
  int index = -1;           // into the offer's streams; -1: the one the quality setting picks
  bool audio_only = false;  // only the stream's audio is kept, whatever the setting says
};

// The picks of a listing's videos by their ids; an id not named goes by the settings.
using StreamPicks = std::map<std::string, StreamPick>;

}  // namespace zephyra
