#include "manager/transfer_rate.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace zephyra {

namespace {

// Long enough to smooth the bursts of a network read, short enough to follow a change of pace.
constexpr auto kWindow = std::chrono::seconds(5);
// Over a shorter span, a single burst would give a wild rate.
constexpr auto kShortest = std::chrono::milliseconds(250);

// value with one decimal, the separator the user's.
std::string one_decimal(double value, const std::string& decimal_point) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  if (const auto dot = out.find('.'); dot != std::string::npos) out.replace(dot, 1, decimal_point);
  return out;
}

std::string scaled(double value, const char* suffix, const std::string& decimal_point) {
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  std::size_t unit = 0;
  // Steps up from 1000 although it divides by 1024: 1010 bytes become 0.986 and show as "1.0 KB",
  // not "1010 B".
  while (value >= 1000 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  const std::string number = unit == 0 ? std::to_string(static_cast<int64_t>(value))
                                       : one_decimal(value, decimal_point);
  return number + " " + units[unit] + suffix;
}

}  // namespace

void RateMeter::sample(int64_t received, Clock::time_point now) {
  if (!samples_.empty() && received < samples_.back().received) samples_.clear();
  samples_.push_back({now, received});
  // Keep one sample older than the window, so the rate always spans the whole window.
  std::size_t old = 0;
  while (samples_.size() - old > 2 && now - samples_[old + 1].at >= kWindow) ++old;
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(old));
}

std::optional<double> RateMeter::bytes_per_second() const {
  if (samples_.size() < 2) return std::nullopt;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const auto span = last.at - first.at;
  if (span < kShortest) return std::nullopt;
  return static_cast<double>(last.received - first.received) /
         std::chrono::duration<double>(span).count();
}

std::optional<int64_t> RateMeter::seconds_left(int64_t total) const {
  const auto rate = bytes_per_second();
  if (!rate || *rate <= 0 || total <= 0 || samples_.empty()) return std::nullopt;
  const int64_t left = total - samples_.back().received;
  if (left <= 0) return 0;
  // Rounds up, so 0 appears only when nothing is missing: 100 bytes at 30 per second give 4.
  return static_cast<int64_t>(std::ceil(static_cast<double>(left) / *rate));
}

std::string speed_text(double bytes_per_second, const std::string& decimal_point) {
  return scaled(bytes_per_second < 0 ? 0 : bytes_per_second, "/s", decimal_point);
}

std::string size_text(int64_t bytes, const std::string& decimal_point) {
  return scaled(bytes < 0 ? 0 : static_cast<double>(bytes), "", decimal_point);
}

std::string duration_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  // 3723 seconds give "1:02:03", 125 give "2:05".
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace zephyra
