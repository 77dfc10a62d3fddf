/*
 * Words the count of left-out videos, such as "1 more video beyond the first 1001 left out".
 */
#include "resolve/listing_cap.h"

namespace zephyra {

std::string left_out_videos_note(std::size_t left_out, std::size_t listed) {
  if (left_out == 0) return {};
  return std::to_string(left_out) + (left_out == 1 ? " more video" : " more videos") + " beyond the first " +
         std::to_string(listed) + " left out";
}

}  // namespace zephyra
