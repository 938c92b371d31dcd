#pragma once

// FFmpeg's libraries, opened at the first video a run makes or reads rather than linked: they and what they
// pull in are over a hundred shared objects, which every start of the game would otherwise map and relocate
// for nothing.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform::ffmpeg {

// The functions this folder calls, by the library that holds them.
#define SLOWSTRIKE_FFMPEG_FUNCTIONS(X)        \
  X(avutil, av_strerror)                      \
  X(avutil, av_log_set_level)                 \
  X(avutil, av_opt_set)                       \
  X(avutil, av_frame_alloc)                   \
  X(avutil, av_frame_free)                    \
  X(avutil, av_frame_get_buffer)              \
  X(avutil, av_frame_make_writable)           \
  X(avutil, av_frame_unref)                   \
  X(swscale, sws_getContext)                  \
  X(swscale, sws_scale)                       \
  X(swscale, sws_freeContext)                 \
  X(avcodec, avcodec_find_encoder)            \
  X(avcodec, avcodec_find_encoder_by_name)    \
  X(avcodec, avcodec_alloc_context3)          \
  X(avcodec, avcodec_free_context)            \
  X(avcodec, avcodec_open2)                   \
  X(avcodec, avcodec_parameters_from_context) \
  X(avcodec, avcodec_parameters_to_context)   \
  X(avcodec, avcodec_send_frame)              \
  X(avcodec, avcodec_receive_packet)          \
  X(avcodec, avcodec_send_packet)             \
  X(avcodec, avcodec_receive_frame)           \
  X(avcodec, av_packet_alloc)                 \
  X(avcodec, av_packet_free)                  \
  X(avcodec, av_packet_unref)                 \
  X(avcodec, av_packet_rescale_ts)            \
  X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_free_context)          \
  X(avformat, avformat_new_stream)            \
  X(avformat, avformat_write_header)          \
  X(avformat, av_interleaved_write_frame)     \
  X(avformat, av_write_trailer)               \
  X(avformat, avio_open)                      \
  X(avformat, avio_closep)                    \
  X(avformat, avformat_open_input)            \
  X(avformat, avformat_find_stream_info)      \
  X(avformat, av_find_best_stream)            \
  X(avformat, av_read_frame)                  \
  X(avformat, avformat_close_input)

struct Api {
#define SLOWSTRIKE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  SLOWSTRIKE_FFMPEG_FUNCTIONS(SLOWSTRIKE_FFMPEG_POINTER)
#undef SLOWSTRIKE_FFMPEG_POINTER
};

// The libraries of the major versions these headers describe, opened once and kept for the process; null,
// with the reason in `error`, when one of them or one of its functions is missing.
const Api* Libraries(std::string& error);

}  // namespace platform::ffmpeg
