// The packets of every input merged by time into one output, copied as they are. The output is
// written beside its final name and renamed into place only once its trailer is written.
#include "platform/media/media_join.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/media/av_handles.h"
#include "platform/media/avio_file.h"
#include "platform/media/ffmpeg_log.h"
#include "platform/media/media_input.h"
#include "platform/media/muxer_for.h"

namespace zephyra::media {
namespace {

// A packet larger than this is no packet of a video we fetched: the file is damaged.
constexpr int kMaxPacketBytes = 64 << 20;

struct Input {
  std::string name;
  InputContext context;
  std::vector<int> output_of;  // per input stream: its output stream, -1 when left out
  Packet next;                 // the input's next packet to write, once read
  bool ended = false;
};

int interrupted(void* opaque) {
  const auto* stop = static_cast<const std::atomic<bool>*>(opaque);
  return stop != nullptr && stop->load() ? 1 : 0;
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

bool is_kept(const AVStream& stream, bool audio_only) {
  const AVMediaType type = stream.codecpar->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO) return true;
  // A cover picture is no video track.
  return !audio_only && type == AVMEDIA_TYPE_VIDEO &&
         (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

// The name the output is written under: hidden, so no download's name (never starting with a
// dot) can be it, and beside the output, so the rename stays on one file system.
std::string temporary_of(const std::string& output) {
  const std::size_t slash = output.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return output.substr(0, start) + "." + output.substr(start) + ".joining";
}

// When the time of the packet is its input's earliest, in microseconds: the order of writing.
int64_t time_of(const Input& input) {
  const AVStream& stream = *input.context->streams[input.next->stream_index];
  const int64_t at = input.next->dts != AV_NOPTS_VALUE ? input.next->dts : input.next->pts;
  if (at == AV_NOPTS_VALUE) return std::numeric_limits<int64_t>::min();
  return av_rescale_q(at, stream.time_base, AV_TIME_BASE_Q);
}

class Join {
 public:
  Join(const JoinRequest& request, const std::atomic<bool>* stop)
      : request_(request), stop_(stop), temporary_(temporary_of(request.output)) {
    interrupt_.callback = &interrupted;
    interrupt_.opaque = const_cast<std::atomic<bool>*>(stop);
  }

  std::string run() {
    if (request_.inputs.empty()) return "no part to join";
    if (!files::is_usable_path(request_.output)) return "no usable output path";
    const std::string extension = extension_of(request_.output);
    const char* muxer = muxer_for(extension);
    if (muxer == nullptr) return "no container for the extension \"" + extension + "\"";
    if (std::string reason = open_inputs(); !reason.empty()) return reason;
    if (std::string reason = make_output(muxer, extension); !reason.empty()) return reason;
    if (std::string reason = copy_packets(); !reason.empty()) return reason;
    return finish();
  }

  // Whatever failed, even by an exception, nothing half-made stays.
  ~Join() {
    output_.reset();
    file_.reset();
    if (made_temporary_) files::remove(temporary_);
  }
  Join(const Join&) = delete;
  Join& operator=(const Join&) = delete;

 private:
  std::string open_inputs() {
    bool any_audio = false;
    for (const std::string& path : request_.inputs) {
      if (stopped(stop_)) return "stopped";
      OpenedInput opened = open_input(path, interrupt_);
      if (!opened.context) return stopped(stop_) ? "stopped" : opened.reason;
      Input input;
      input.name = file_name_of(path);
      input.context = std::move(opened.context);
      bool kept = false;
      for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        const bool keep = is_kept(*input.context->streams[i], request_.audio_only);
        input.output_of.push_back(keep ? 0 : -1);
        kept = kept || keep;
        any_audio = any_audio || input.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
      }
      // Audio only: a DASH video file among the inputs adds nothing, which is no failure.
      if (!kept && !request_.audio_only) return "the part " + input.name + " holds no video or audio";
      inputs_.push_back(std::move(input));
    }
    if (request_.audio_only && !any_audio) return "no audio stream";
    return {};
  }

  std::string make_output(const char* muxer, const std::string& extension) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, muxer, nullptr) < 0 || raw == nullptr)
      return "no memory to write " + extension;
    output_.reset(raw);
    output_->interrupt_callback = interrupt_;
    for (Input& input : inputs_) {
      for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        if (input.output_of[i] < 0) continue;
        const AVStream& from = *input.context->streams[i];
        const AVCodecID codec = from.codecpar->codec_id;
        // 0: the muxer knows it can't; below 0 it does not say, and its header will.
        if (avformat_query_codec(output_->oformat, codec, FF_COMPLIANCE_NORMAL) == 0)
          return std::string("a .") + extension + " file can't hold " + avcodec_get_name(codec) +
                 " (the part " + input.name + ")";
        AVStream* to = avformat_new_stream(output_.get(), nullptr);
        if (to == nullptr || avcodec_parameters_copy(to->codecpar, from.codecpar) < 0)
          return "no memory to write " + extension;
        // The input container's tag may mean nothing in the output's.
        to->codecpar->codec_tag = 0;
        to->time_base = from.time_base;
        input.output_of[i] = to->index;
        // Inputs of one presentation keep their relative timing: all move by the earliest start.
        if (from.start_time != AV_NOPTS_VALUE) {
          const int64_t start = av_rescale_q(from.start_time, from.time_base, AV_TIME_BASE_Q);
          if (!earliest_ || start < *earliest_) earliest_ = start;
        }
      }
    }
    ends_by_granule_ = std::strcmp(muxer, "ogg") == 0 || std::strcmp(muxer, "opus") == 0;
    if (!request_.title.empty()) av_dict_set(&output_->metadata, "title", request_.title.c_str(), 0);

    int error = 0;
    file_ = AvioFile::create(temporary_, error);
    if (!file_) return "the joined file can't be written in its folder (" + std::string(std::strerror(error)) + ")";
    made_temporary_ = true;
    output_->pb = file_->context();
    output_->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int header = avformat_write_header(output_.get(), nullptr);
    if (header < 0) return written_reason("the joined file's header can't be written", header);
    return {};
  }

  // Reads the input's next packet it keeps; false with `reason_` set when the input fails.
  bool read_next(Input& input) {
    while (true) {
      if (!input.next) input.next.reset(av_packet_alloc());
      if (!input.next) return fail("no memory to read the part " + input.name);
      const int read = av_read_frame(input.context.get(), input.next.get());
      if (read == AVERROR_EOF) {
        if (input.context->pb != nullptr && input.context->pb->error < 0)
          return fail("the part " + input.name + " can't be read (" + av_error_text(input.context->pb->error) + ")");
        input.ended = true;
        input.next.reset();
        return true;
      }
      if (read < 0)
        return fail(stopped(stop_) ? "stopped"
                                   : "the part " + input.name + " is damaged (" + av_error_text(read) + ")");
      const int index = input.next->stream_index;
      if (index < 0 || static_cast<unsigned>(index) >= input.output_of.size() || input.output_of[index] < 0) {
        av_packet_unref(input.next.get());  // a stream left out, or one found after the probe
        continue;
      }
      if ((input.next->flags & AV_PKT_FLAG_CORRUPT) != 0 || input.next->size > kMaxPacketBytes)
        return fail("the part " + input.name + " is damaged");
      return true;
    }
  }

  bool fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  std::string copy_packets() {
    for (Input& input : inputs_)
      if (!read_next(input)) return reason_;
    const int64_t shift = earliest_.value_or(0);
    while (true) {
      if (stopped(stop_)) return "stopped";
      Input* first = nullptr;
      for (Input& input : inputs_)
        if (!input.ended && (first == nullptr || time_of(input) < time_of(*first))) first = &input;
      if (first == nullptr) return {};
      AVPacket& packet = *first->next;
      const AVStream& from = *first->context->streams[packet.stream_index];
      const int to_index = first->output_of[packet.stream_index];
      const int64_t moved = av_rescale_q(shift, AV_TIME_BASE_Q, from.time_base);
      if (packet.pts != AV_NOPTS_VALUE) packet.pts -= moved;
      if (packet.dts != AV_NOPTS_VALUE) packet.dts -= moved;
      av_packet_rescale_ts(&packet, from.time_base, output_->streams[to_index]->time_base);
      packet.stream_index = to_index;
      packet.pos = -1;
      if (ends_by_granule_) trim_end(packet);
      // Takes the packet's data over and leaves the packet blank.
      const int written = av_interleaved_write_frame(output_.get(), &packet);
      if (written < 0) return written_reason("the joined file can't be written", written);
      if (!read_next(*first)) return reason_;
    }
  }

  // Ogg cuts a stream's last samples by the granule of its last page, which the muxer takes
  // from the packet's end: the samples Matroska's discard padding drops must end it sooner.
  static void trim_end(AVPacket& packet) {
    std::size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (skip == nullptr || size < 8 || packet.duration <= 0) return;
    const int64_t end = AV_RL32(skip + 4);  // in samples, as is an audio packet's duration here
    if (end > 0 && end < packet.duration) packet.duration -= end;
  }

  std::string finish() {
    const int trailer = av_write_trailer(output_.get());
    if (trailer < 0) return written_reason("the joined file's end can't be written", trailer);
    if (!file_->flush()) return written_reason("the joined file can't be written", file_->context()->error);
    output_.reset();
    file_.reset();
    int error = 0;
    if (!files::rename(temporary_, request_.output, &error))
      return "the joined file can't be named " + file_name_of(request_.output) + " (" + std::strerror(error) + ")";
    made_temporary_ = false;
    return {};
  }

  std::string written_reason(const std::string& what, int code) {
    if (stopped(stop_)) return "stopped";
    // The system's reason (a full disk) says more than FFmpeg's code for it.
    if (file_ && file_->last_error() != 0) return what + " (" + std::strerror(file_->last_error()) + ")";
    return what + " (" + av_error_text(code) + ")";
  }

  const JoinRequest& request_;
  const std::atomic<bool>* stop_;
  const std::string temporary_;
  AVIOInterruptCB interrupt_{};
  std::vector<Input> inputs_;
  std::unique_ptr<AvioFile> file_;  // declared before output_, so freed after the context using it
  OutputContext output_;
  std::optional<int64_t> earliest_;  // microseconds
  bool made_temporary_ = false;
  bool ends_by_granule_ = false;  // an Ogg output
  std::string reason_;
};

}  // namespace

JoinResult join_media(const JoinRequest& request, const std::atomic<bool>* stop) {
  JoinResult result;
  try {
    route_ffmpeg_log();
    Join join(request, stop);
    result.reason = join.run();
    result.ok = result.reason.empty();
  } catch (...) {
    log::swallowed("media join");
    result.ok = false;
    result.reason = "the join failed inside (" + log::describe(std::current_exception()) + ")";
  }
  if (!result.ok) log::info("media join", request.output + ": " + result.reason);
  return result;
}

}  // namespace zephyra::media
