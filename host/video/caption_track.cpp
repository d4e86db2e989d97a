/*
 * Turns the show's caption cues into the packets of a subtitle stream through an FFmpeg text
 * encoder. The constructor settles the list of cues, flattened to one at a time for MOV text,
 * opens the encoder and adds a stream to the caller's container. Take() then walks the list once,
 * encodes each cue as one dialogue line and hands out packets timed in milliseconds. A cue once
 * taken is not given again, so successive calls pass a growing `upTo`.
 */
#include "host/video/caption_track.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "host/video/video_file.h"

namespace host {
namespace {

// FFmpeg's text subtitle encoders take their cues as dialogue lines of this
// style sheet, with its one style.
constexpr char kStyleSheet[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n\r\n"
    "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

constexpr AVRational kNanos{1, 1'000'000'000};
constexpr AVRational kTick{1, 1000};  // both containers time text in milliseconds

// A cue's text as a dialogue line: its line breaks in the style sheet's own form.
std::string Dialogue(size_t order, const std::string& text) {
  // Order, layer, style, name, three margins and effect come before the text, and the times are
  // left to the packet. Cue 0 with the text A gives "0,0,Default,,0,0,0,,A".
  std::string line = std::to_string(order) + ",0,Default,,0,0,0,,";
  for (char c : text) line += c == '\n' ? std::string("\\N") : std::string(1, c);
  return line;
}

}  // namespace

std::vector<CaptionCue> OneAfterAnother(const std::vector<CaptionCue>& cues) {
  std::set<machine::Nanos> moments;
  for (const CaptionCue& cue : cues) moments.insert({cue.from, cue.to});
  std::vector<CaptionCue> following;
  // Between two neighbouring moments the set of standing cues cannot change. Cue A from 0 to 10
  // and cue B from 4 to 10 give the moments 0, 4 and 10, so A stands alone for 0 to 4 and A above
  // B for 4 to 10.
  for (auto at = moments.begin(); at != moments.end() && std::next(at) != moments.end(); ++at) {
    std::vector<const CaptionCue*> standing;
    for (const CaptionCue& cue : cues)
      if (cue.from <= *at && *at < cue.to) standing.push_back(&cue);
    // A gap between cues gives no cue, not an empty one.
    if (standing.empty()) continue;
    std::stable_sort(standing.begin(), standing.end(),
                     [](const CaptionCue* a, const CaptionCue* b) { return a->from < b->from; });
    std::string text;
    for (const CaptionCue* cue : standing) text += (text.empty() ? "" : "\n") + cue->text;
    // Touching stretches with the same text grow into one cue, so the text is not shown anew when
    // nothing visible changed.
    if (!following.empty() && following.back().to == *at && following.back().text == text)
      following.back().to = *std::next(at);
    else
      following.push_back({*at, *std::next(at), text});
  }
  return following;
}

CaptionTrack::CaptionTrack(AVFormatContext* format, const char* codecName,
                           const std::vector<CaptionCue>& cues)
    : encoder_(nullptr, [](AVCodecContext* c) { avcodec_free_context(&c); }) {
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
  if (!codec) throw VideoError(std::string("this FFmpeg has no encoder ") + codecName);
  // 3GPP timed text shows one cue at a time.
  cues_ = codec->id == AV_CODEC_ID_MOV_TEXT ? OneAfterAnother(cues) : cues;
  // Take() stops at the first cue that begins too late, so the list must be in order of beginning;
  // cues that begin together keep their given order.
  std::stable_sort(cues_.begin(), cues_.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
  encoder_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = encoder_.get();
  if (!c) throw VideoError("no memory");
  c->time_base = kTick;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  // The codec context frees this header itself, so it has to come from FFmpeg's allocator. The
  // closing zero is copied but not counted in the size.
  c->subtitle_header = static_cast<uint8_t*>(av_malloc(sizeof kStyleSheet));
  if (!c->subtitle_header) throw VideoError("no memory");
  std::memcpy(c->subtitle_header, kStyleSheet, sizeof kStyleSheet);
  c->subtitle_header_size = static_cast<int>(sizeof kStyleSheet - 1);
  if (avcodec_open2(c, codec, nullptr) < 0) throw VideoError("cannot start the caption encoder");
  stream_ = avformat_new_stream(format, nullptr);
  if (!stream_) throw VideoError("no memory");
  stream_->time_base = c->time_base;
  if (avcodec_parameters_from_context(stream_->codecpar, c) < 0) throw VideoError("no memory");
}

CaptionTrack::~CaptionTrack() = default;

std::vector<std::shared_ptr<AVPacket>> CaptionTrack::Take(machine::Nanos upTo) {
  std::vector<std::shared_ptr<AVPacket>> packets;
  for (; taken_ < cues_.size() && cues_[taken_].from < upTo; ++taken_) {
    const CaptionCue& cue = cues_[taken_];
    std::string dialogue = Dialogue(taken_, cue.text);
    AVSubtitleRect rect{};
    rect.type = SUBTITLE_ASS;
    rect.ass = dialogue.data();
    AVSubtitleRect* rects[] = {&rect};
    AVSubtitle subtitle{};
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    std::vector<uint8_t> bytes(dialogue.size() * 4 + 1024);
    int size =
        avcodec_encode_subtitle(encoder_.get(), bytes.data(), static_cast<int>(bytes.size()), &subtitle);
    if (size < 0) throw VideoError("cannot encode the captions");
    std::shared_ptr<AVPacket> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    if (!packet || av_new_packet(packet.get(), size) < 0) throw VideoError("no memory");
    std::memcpy(packet->data, bytes.data(), static_cast<size_t>(size));
    // Both ends to the container's tick, so that a cue ends where the next begins.
    packet->time_base = kTick;
    // A cue from 1.0004 s to 2.0006 s gets pts 1000 and duration 2001 - 1000 = 1001. Its length
    // rescaled alone would give 1000 and leave a tick empty before a cue that begins at 2.0006 s.
    packet->pts = packet->dts = av_rescale_q(cue.from.count(), kNanos, kTick);
    packet->duration = av_rescale_q(cue.to.count(), kNanos, kTick) - packet->pts;
    packet->flags |= AV_PKT_FLAG_KEY;
    packets.push_back(packet);
  }
  return packets;
}

}  // namespace host
