/*
 * Turns interleaved float samples into a complete Ogg Vorbis image in memory. EncodeOggVorbis sets
 * up the libvorbis state, writes the header packets, then feeds the samples in chunks and drains
 * the finished pages after each one. The steps share one Encoder, whose destructor releases the
 * state on every return, and the pages are appended to the caller's string in stream order.
 */
#include "platform/vox/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// The libvorbis stream state of one encode, released in reverse order.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  // Set once dsp, block and stream are initialised. A refused format returns before that, and then
  // only comment and info are cleared.
  bool started = false;

  ~Encoder() {
    if (started) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

void AppendPage(const ogg_page& page, std::string& bytes) {
  bytes.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
  bytes.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

// Moves finished blocks into pages; `flush` forces out the last page.
void Drain(Encoder& e, std::string& bytes, bool flush) {
  ogg_packet packet;
  ogg_page page;
  // A chunk may complete several blocks or none; samples short of a block stay in dsp for the next
  // call.
  while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
    vorbis_analysis(&e.block, nullptr);
    vorbis_bitrate_addblock(&e.block);
    while (vorbis_bitrate_flushpacket(&e.dsp, &packet)) {
      ogg_stream_packetin(&e.stream, &packet);
      while (ogg_stream_pageout(&e.stream, &page)) AppendPage(page, bytes);
    }
  }
  while (flush && ogg_stream_flush(&e.stream, &page)) AppendPage(page, bytes);
}

void WriteHeaders(Encoder& e, std::string& bytes) {
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &codebooks);
  // Flushing closes the header pages, so the first audio packet begins on a fresh page, as Vorbis
  // in Ogg requires.
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page)) AppendPage(page, bytes);
}

}  // namespace

bool EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality, std::string& bytes) {
  bytes.clear();
  if (channels < 1 || channels > 2) return false;
  Encoder e;
  vorbis_info_init(&e.info);
  if (vorbis_encode_init_vbr(&e.info, channels, rate, quality) != 0) return false;
  vorbis_comment_init(&e.comment);
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, 1);  // a fixed serial number: the same input gives the same file
  e.started = true;
  WriteHeaders(e, bytes);
  // An incomplete last frame is dropped: 5 stereo samples give 2 frames.
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  constexpr std::size_t kChunk = 1024;
  for (std::size_t at = 0; at < frames; at += kChunk) {
    // 2500 frames go in as 1024, 1024 and 452.
    const std::size_t n = std::min(kChunk, frames - at);
    float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
    for (std::size_t f = 0; f < n; ++f)
      for (int c = 0; c < channels; ++c)
        buffer[c][f] = samples[(at + f) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
    Drain(e, bytes, false);
  }
  // Zero frames tell libvorbis that the input has ended, so the last packet carries the
  // end-of-stream mark.
  vorbis_analysis_wrote(&e.dsp, 0);
  Drain(e, bytes, true);
  return true;
}
