/*
 * Encodes RGBA frames as H.264 into an MP4 file, and reads a video back into a short summary. Open
 * builds its state in a local Codec and moves it to _codec only when everything succeeded;
 * WriteFrame converts a picture, sends it to the encoder and lets Drain pass finished packets to
 * the file; Finish flushes the encoder, writes the trailer and closes the file. FFmpeg is reached
 * through the table from ffmpeg::Libraries, and failures come back as false, with the reason in
 * error where one is given.
 */
#include "platform/video/Mp4Writer.h"

#include <system_error>

#include "platform/video/internal/FfmpegLibraries.h"

namespace platform {

namespace {

std::string AvError(const ffmpeg::Api& av, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av.av_strerror(code, text, sizeof text);
  return text;
}

// libx264 where the libraries have it; otherwise whatever H.264 encoder they offer.
const AVCodec* FindH264Encoder(const ffmpeg::Api& av) {
  if (const AVCodec* x264 = av.avcodec_find_encoder_by_name("libx264")) return x264;
  return av.avcodec_find_encoder(AV_CODEC_ID_H264);
}

}  // namespace

// Owns the FFmpeg objects of one output file. The pointers start as null and FFmpeg's free
// functions accept that, so the destructor can clean up wherever Open stopped.
struct Mp4Writer::Codec {
  explicit Codec(const ffmpeg::Api& api) : av(api) {}
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;

  const ffmpeg::Api& av;
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  // Belongs to format and is released with it, so the destructor does not free it.
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::filesystem::path file;
  bool headerWritten = false;
  bool finished = false;

  ~Codec() {
    av.sws_freeContext(scaler);
    av.av_packet_free(&packet);
    av.av_frame_free(&frame);
    av.avcodec_free_context(&encoder);
    if (format) {
      // avformat_free_context does not close the file, so this comes first. After Finish has
      // closed it, pb is null.
      if (format->pb) av.avio_closep(&format->pb);
      av.avformat_free_context(format);
    }
    // A file that was never finished cannot be played: leave nothing that looks like a clip.
    if (!finished && !file.empty()) {
      // The overload with an error code is used because a destructor must not throw.
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
  }
};

Mp4Writer::Mp4Writer() = default;
// Defined here, where Codec is a complete type that the owning pointer can delete.
Mp4Writer::~Mp4Writer() = default;

bool Mp4Writer::Open(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                     std::int32_t fps, std::string& error) {
  // Drops a video still in progress, which also deletes its unfinished file. Doing this first
  // matters when the new path is the same one: later, the removal would hit the new file.
  _codec.reset();
  _frames = 0;
  _width = width;
  _height = height;
  // YUV 4:2:0 stores one chroma sample for 2 x 2 pixels, so an odd size loses its last column or
  // row: 1081 becomes 1080. _width and _height keep the full size, since that is what WriteFrame
  // expects from its caller.
  const int evenWidth = width & ~1;
  const int evenHeight = height & ~1;
  if (evenWidth < 2 || evenHeight < 2 || fps <= 0) {
    error = "a video needs at least 2 x 2 pixels and a positive frame rate";
    return false;
  }
  const ffmpeg::Api* api = ffmpeg::Libraries(error);
  if (!api) return false;
  const ffmpeg::Api& av = *api;
  const AVCodec* h264 = FindH264Encoder(av);
  if (!h264) {
    error = "these FFmpeg libraries have no H.264 encoder";
    return false;
  }
  _encoderName = h264->name;
  // The encoder's statistics are not the program's to print; its errors reach us as status codes.
  av.av_log_set_level(AV_LOG_ERROR);
  auto codec = std::make_unique<Codec>(av);
  const std::string path = file.string();
  int status = av.avformat_alloc_output_context2(&codec->format, nullptr, "mp4", path.c_str());
  if (status < 0 || !codec->format) {
    error = "cannot set up an MP4 file: " + AvError(av, status);
    return false;
  }
  codec->encoder = av.avcodec_alloc_context3(h264);
  codec->frame = av.av_frame_alloc();
  codec->packet = av.av_packet_alloc();
  if (!codec->encoder || !codec->frame || !codec->packet) {
    error = "out of memory";
    return false;
  }
  AVCodecContext& enc = *codec->encoder;
  enc.width = evenWidth;
  enc.height = evenHeight;
  // One tick per frame, so a frame's number serves as its timestamp: at 30 fps, frame 45 is shown
  // at 1.5 s.
  enc.time_base = AVRational{1, fps};
  enc.framerate = AVRational{fps, 1};
  enc.pix_fmt = AV_PIX_FMT_YUV420P;
  // At most one second between key frames, which keeps seeking quick.
  enc.gop_size = fps;
  enc.max_b_frames = 2;
  // MP4 keeps the codec's parameter sets in the file header, not in the stream. The flag only
  // works if set before avcodec_open2.
  if (codec->format->oformat->flags & AVFMT_GLOBALHEADER) enc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (_encoderName == "libx264") {
    // A clip to share: small, quick to make, and sharp enough on a phone.
    av.av_opt_set(enc.priv_data, "preset", "veryfast", 0);
    av.av_opt_set(enc.priv_data, "crf", "20", 0);
  } else {
    // An eighth of a bit per pixel: 1280 x 720 at 30 fps gives 3,456,000 bits per second. The cast
    // on the first factor makes the whole product 64-bit.
    enc.bit_rate = static_cast<std::int64_t>(evenWidth) * evenHeight * fps / 8;
  }
  if ((status = av.avcodec_open2(&enc, h264, nullptr)) < 0) {
    error = "cannot open the " + _encoderName + " encoder: " + AvError(av, status);
    return false;
  }
  codec->stream = av.avformat_new_stream(codec->format, nullptr);
  if (!codec->stream) {
    error = "out of memory";
    return false;
  }
  // Only a request: avformat_write_header may choose another time base, which is why Drain
  // rescales the timestamps.
  codec->stream->time_base = enc.time_base;
  codec->stream->avg_frame_rate = enc.framerate;
  // Has to follow avcodec_open2, which produces the header data copied here.
  if ((status = av.avcodec_parameters_from_context(codec->stream->codecpar, &enc)) < 0) {
    error = "cannot describe the video stream: " + AvError(av, status);
    return false;
  }
  codec->frame->format = enc.pix_fmt;
  codec->frame->width = evenWidth;
  codec->frame->height = evenHeight;
  if ((status = av.av_frame_get_buffer(codec->frame, 0)) < 0) {
    error = "out of memory: " + AvError(av, status);
    return false;
  }
  codec->scaler = av.sws_getContext(evenWidth, evenHeight, AV_PIX_FMT_RGBA, evenWidth, evenHeight,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!codec->scaler) {
    error = "cannot convert RGBA to YUV";
    return false;
  }
  // Opening truncates an existing file, so it waits until the encoder and the scaler are ready.
  if ((status = av.avio_open(&codec->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "cannot write " + path + ": " + AvError(av, status);
    return false;
  }
  // Set only once the file is open for writing; an earlier failure therefore leaves whatever was
  // at that path alone.
  codec->file = file;
  if ((status = av.avformat_write_header(codec->format, nullptr)) < 0) {
    error = "cannot write the MP4 header: " + AvError(av, status);
    return false;
  }
  codec->headerWritten = true;
  _codec = std::move(codec);
  return true;
}

bool Mp4Writer::WriteFrame(std::span<const std::uint8_t> rgba, bool bottomUp, std::string& error) {
  if (!_codec || _codec->finished) {
    error = "the video is not open";
    return false;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(_width) * 4u;
  // Rows must be packed without padding, at the size given to Open and not the even one.
  if (rgba.size() != rowBytes * static_cast<std::size_t>(_height)) {
    error = "a frame of " + std::to_string(rgba.size()) + " bytes does not fit " + std::to_string(_width) +
            " x " + std::to_string(_height);
    return false;
  }
  const ffmpeg::Api& av = _codec->av;
  // The encoder may still hold the previous picture's buffer. This call provides a fresh one in
  // that case, so the conversion below does not overwrite a picture waiting to be encoded.
  int status = av.av_frame_make_writable(_codec->frame);
  if (status < 0) {
    error = "out of memory: " + AvError(av, status);
    return false;
  }
  // Bottom-up rows are read from the last one with a negative stride: no copy to flip them.
  const std::uint8_t* first =
      bottomUp ? rgba.data() + rowBytes * static_cast<std::size_t>(_height - 1) : rgba.data();
  // With 4 rows of 16 bytes, a bottom-up picture starts at offset 48 with stride -16 and is read
  // at 48, 32, 16 and 0.
  const std::uint8_t* planes[4] = {first, nullptr, nullptr, nullptr};
  const int strides[4] = {bottomUp ? -static_cast<int>(rowBytes) : static_cast<int>(rowBytes), 0, 0, 0};
  // Reads the even height only; with an odd height the row left out is the picture's bottom one in
  // either row order.
  av.sws_scale(_codec->scaler, planes, strides, 0, _codec->encoder->height, _codec->frame->data,
               _codec->frame->linesize);
  _codec->frame->pts = _frames;
  if ((status = av.avcodec_send_frame(_codec->encoder, _codec->frame)) < 0) {
    error = "the encoder refused frame " + std::to_string(_frames) + ": " + AvError(av, status);
    return false;
  }
  // Counted only after the encoder took the frame, so a refused one leaves no gap in the
  // timestamps.
  ++_frames;
  return Drain(false, error);
}

// Moves the packets that are ready from the encoder to the file. One frame may yield none or
// several, because B-frames make the encoder hold pictures back.
bool Mp4Writer::Drain(bool flush, std::string& error) {
  Codec& c = *_codec;
  const ffmpeg::Api& av = c.av;
  for (;;) {
    const int status = av.avcodec_receive_packet(c.encoder, c.packet);
    // EAGAIN means that the encoder wants more input, the normal end after a single frame. When
    // flushing, only the end of the stream counts as success.
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return !flush || status == AVERROR_EOF;
    if (status < 0) {
      error = "the encoder failed: " + AvError(av, status);
      return false;
    }
    // From frame ticks to the muxer's: from 1/30 to 1/15360, timestamp 1 becomes 512.
    av.av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
    c.packet->stream_index = c.stream->index;
    const int written = av.av_interleaved_write_frame(c.format, c.packet);
    av.av_packet_unref(c.packet);
    if (written < 0) {
      error = "cannot write to the MP4 file: " + AvError(av, written);
      return false;
    }
  }
}

bool Mp4Writer::Finish(std::string& error) {
  if (!_codec || _codec->finished) {
    error = "the video is not open";
    return false;
  }
  const ffmpeg::Api& av = _codec->av;
  // A null frame tells the encoder that no more input follows, so it releases the pictures it held
  // back.
  int status = av.avcodec_send_frame(_codec->encoder, nullptr);
  if (status < 0) {
    error = "cannot drain the encoder: " + AvError(av, status);
    return false;
  }
  if (!Drain(true, error)) return false;
  // Writes the index that players need, so it has to come after the last packet.
  if ((status = av.av_write_trailer(_codec->format)) < 0) {
    error = "cannot finish the MP4 file: " + AvError(av, status);
    return false;
  }
  // Closing flushes buffered data and can still fail, so the file counts as finished only after
  // it.
  if ((status = av.avio_closep(&_codec->format->pb)) < 0) {
    error = "cannot close the MP4 file: " + AvError(av, status);
    return false;
  }
  // Must precede the reset, or the destructor would delete the completed file.
  _codec->finished = true;
  _codec.reset();
  return true;
}

namespace {

// Averages the first plane over an 8 x 8 grid, reading one byte per sample. The proportional
// bounds share out any remainder and cover each pixel once: at width 1280, column 3 spans 480 to
// 639. A side shorter than 8 leaves some cells empty; these become 0, as the count is at least 1.
std::vector<std::uint8_t> LumaSignature(const AVFrame& frame) {
  constexpr int kGrid = 8;
  std::vector<std::uint8_t> signature(kGrid * kGrid);
  for (int gy = 0; gy < kGrid; ++gy) {
    for (int gx = 0; gx < kGrid; ++gx) {
      const int x0 = frame.width * gx / kGrid, x1 = frame.width * (gx + 1) / kGrid;
      const int y0 = frame.height * gy / kGrid, y1 = frame.height * (gy + 1) / kGrid;
      std::uint64_t sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          sum += frame.data[0][static_cast<std::ptrdiff_t>(y) * frame.linesize[0] + x];
      const auto count = static_cast<std::uint64_t>(std::max(1, (x1 - x0) * (y1 - y0)));
      signature[static_cast<std::size_t>(gy * kGrid + gx)] = static_cast<std::uint8_t>(sum / count);
    }
  }
  return signature;
}

}  // namespace

bool ReadVideoSummary(const std::filesystem::path& file, VideoSummary& summary, std::string& error) {
  summary = {};
  const ffmpeg::Api* api = ffmpeg::Libraries(error);
  if (!api) return false;
  const ffmpeg::Api& av = *api;
  AVFormatContext* format = nullptr;
  const std::string path = file.string();
  int status = av.avformat_open_input(&format, path.c_str(), nullptr, nullptr);
  if (status < 0) {
    error = "cannot open " + path + ": " + AvError(av, status);
    return false;
  }
  // Frees everything on each return below. The table has to be the first member, since the
  // initialisers of packet and frame call through it.
  struct Cleanup {
    const ffmpeg::Api& av;
    AVFormatContext** format;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av.av_packet_alloc();
    AVFrame* frame = av.av_frame_alloc();
    ~Cleanup() {
      av.av_frame_free(&frame);
      av.av_packet_free(&packet);
      av.avcodec_free_context(&decoder);
      av.avformat_close_input(format);
    }
  } cleanup{av, &format};
  if ((status = av.avformat_find_stream_info(format, nullptr)) < 0) {
    error = "cannot read the streams: " + AvError(av, status);
    return false;
  }
  const AVCodec* codec = nullptr;
  const int index = av.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    error = "no video stream that can be decoded";
    return false;
  }
  const AVStream& stream = *format->streams[index];
  cleanup.decoder = av.avcodec_alloc_context3(codec);
  if (!cleanup.decoder || !cleanup.packet || !cleanup.frame ||
      av.avcodec_parameters_to_context(cleanup.decoder, stream.codecpar) < 0 ||
      av.avcodec_open2(cleanup.decoder, codec, nullptr) < 0) {
    error = "cannot open the " + std::string(codec->name) + " decoder";
    return false;
  }
  summary.codec = codec->name;
  summary.width = stream.codecpar->width;
  summary.height = stream.codecpar->height;
  summary.fps = av_q2d(stream.avg_frame_rate);
  // An unknown duration is negative in FFmpeg, so seconds then keeps its value from the reset
  // above.
  if (stream.duration > 0) summary.seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
  // Takes the frames that are ready and stops at any negative status, whether more input is
  // needed, the stream has ended or decoding failed.
  const auto receive = [&]() {
    while (av.avcodec_receive_frame(cleanup.decoder, cleanup.frame) >= 0) {
      summary.frameSignatures.push_back(LumaSignature(*cleanup.frame));
      av.av_frame_unref(cleanup.frame);
    }
  };
  while (av.av_read_frame(format, cleanup.packet) >= 0) {
    if (cleanup.packet->stream_index == index) {
      status = av.avcodec_send_packet(cleanup.decoder, cleanup.packet);
      if (status < 0 && status != AVERROR(EAGAIN)) {
        av.av_packet_unref(cleanup.packet);
        error = "cannot decode the video: " + AvError(av, status);
        return false;
      }
      receive();
    }
    av.av_packet_unref(cleanup.packet);
  }
  // A null packet flushes the decoder; without it the last pictures, held back for reordering,
  // would be missing from the signatures.
  av.avcodec_send_packet(cleanup.decoder, nullptr);
  receive();
  return true;
}

}  // namespace platform
