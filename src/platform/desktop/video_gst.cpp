#include "platform/video.h"
#include "platform/desktop/gtk_toolkit.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace kiv::platform {
namespace {

// How long opening waits for the first picture, and a seek for its picture.
constexpr GstClockTime kOpenTimeout = 20 * GST_SECOND;
constexpr GstClockTime kSeekTimeout = 5 * GST_SECOND;
// playbin's flags: video, audio and software volume; no subtitles, no
// visualisation.
constexpr guint kPlayFlags = 0x1 | 0x2 | 0x10;

bool InitGstreamer() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = gst_init_check(nullptr, nullptr, nullptr); });
  return ready;
}

// A picture: the sample it came in, mapped for reading while it lives.
class TGstFrame final : public TVideoFrame {
 public:
  static std::shared_ptr<TGstFrame> Make(GstSample* sample) {
    auto frame = std::shared_ptr<TGstFrame>(new TGstFrame(sample));
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return nullptr;
    if (!gst_video_frame_map(&frame->frame_, &info, buffer, GST_MAP_READ)) return nullptr;
    frame->mapped_ = true;
    if (GST_VIDEO_FRAME_FORMAT(&frame->frame_) != GST_VIDEO_FORMAT_I420 ||
        GST_VIDEO_FRAME_N_PLANES(&frame->frame_) != 3)
      return nullptr;
    frame->Width = GST_VIDEO_FRAME_WIDTH(&frame->frame_);
    frame->Height = GST_VIDEO_FRAME_HEIGHT(&frame->frame_);
    for (int i = 0; i < 3; ++i) {
      frame->Planes[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame->frame_, i));
      frame->Strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame->frame_, i);
    }
    if (frame->Width <= 0 || frame->Height <= 0 || frame->Strides[0] < frame->Width ||
        frame->Strides[1] < (frame->Width + 1) / 2 || frame->Strides[2] < (frame->Width + 1) / 2)
      return nullptr;
    return frame;
  }
  ~TGstFrame() override {
    if (mapped_) gst_video_frame_unmap(&frame_);
    gst_sample_unref(sample_);
  }

 private:
  explicit TGstFrame(GstSample* sample) : sample_(sample) {}
  GstSample* sample_;
  GstVideoFrame frame_{};
  bool mapped_ = false;
};

// The sink the sound goes to: GStreamer's own choice of device, or a sink
// that drops the sound at its pace when no device opens (or when the
// engine's own sound was told to stay silent, as tests do).
GstElement* MakeAudioSink() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const bool silent = driver && (std::string_view(driver) == "dummy" || std::string_view(driver) == "disk");
  if (!silent) {
    if (GstElement* device = gst_element_factory_make("autoaudiosink", nullptr)) {
      if (gst_element_set_state(device, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(device, GST_STATE_NULL);
        return device;
      }
      gst_element_set_state(device, GST_STATE_NULL);
      gst_object_unref(device);
    }
  }
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink) g_object_set(sink, "sync", TRUE, nullptr);
  return sink;
}

class TGstVideoStream final : public TVideoStream {
 public:
  ~TGstVideoStream() override {
    if (playbin_) {
      gst_element_set_state(playbin_, GST_STATE_NULL);
      gst_object_unref(playbin_);
    }
    if (bus_) gst_object_unref(bus_);
  }

  bool Start(const std::filesystem::path& file, std::string& error) {
    playbin_ = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!playbin_ || !sink) {
      if (sink) gst_object_unref(gst_object_ref_sink(sink));
      error = "GStreamer has no playbin or appsink";
      return false;
    }
    gst_object_ref_sink(playbin_);
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=I420");
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 1, "drop", TRUE, "enable-last-sample",
                 FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &TGstVideoStream::OnPreroll;
    callbacks.new_sample = &TGstVideoStream::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

    GError* uriError = nullptr;
    gchar* uri = gst_filename_to_uri(file.c_str(), &uriError);
    if (!uri) {
      error = uriError ? uriError->message : "no URI for the file";
      if (uriError) g_error_free(uriError);
      gst_object_unref(gst_object_ref_sink(sink));
      return false;
    }
    g_object_set(playbin_, "uri", uri, "video-sink", sink, "flags", kPlayFlags, nullptr);
    g_free(uri);
    if (GstElement* audio = MakeAudioSink()) g_object_set(playbin_, "audio-sink", audio, nullptr);
    bus_ = gst_element_get_bus(playbin_);

    if (!WaitForPreroll()) {
      error = BusError();
      if (error.empty()) error = "the movie could not be prerolled";
      return false;
    }
    std::string late = BusError();
    if (!late.empty()) {
      error = late;
      return false;
    }
    std::shared_ptr<TVideoFrame> first = LastFrame();
    if (!first) {
      error = "the file has no picture";
      return false;
    }
    width_ = first->Width;
    height_ = first->Height;
    return true;
  }

  void Play() override {
    if (ended_) return;  // at the end a running graph shows its last picture
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
  }
  void Pause() override { gst_element_set_state(playbin_, GST_STATE_PAUSED); }

  TVideoState State() override {
    Poll();
    GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(playbin_, &current, &pending, 0);
    const GstState target = pending != GST_STATE_VOID_PENDING ? pending : current;
    if (target == GST_STATE_PLAYING) return TVideoState::Playing;
    if (target == GST_STATE_PAUSED) return TVideoState::Paused;
    return TVideoState::Stopped;
  }

  void Seek(int64_t ns) override {
    const int64_t duration = Duration();
    if (ns < 0) ns = 0;
    if (duration > 0 && ns > duration) ns = duration;
    GstEvent* seek =
        gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                           GST_SEEK_TYPE_SET, ns, GST_SEEK_TYPE_NONE, -1);
    // The end reported after the seek carries its number; an end reported
    // before it (still on its way when the seek came) does not count.
    seekSeqnum_ = gst_event_get_seqnum(seek);
    gst_element_send_event(playbin_, seek);
    // The picture at the new place is decoded before the call returns.
    gst_element_get_state(playbin_, nullptr, nullptr, kSeekTimeout);
    ended_ = false;
    position_ = ns;
  }

  int64_t Position() override {
    Poll();
    if (ended_) return Duration();
    gint64 at = 0;
    if (gst_element_query_position(playbin_, GST_FORMAT_TIME, &at) && at >= 0) position_ = at;
    return position_;
  }
  int64_t Duration() override {
    if (duration_ <= 0) {
      gint64 length = 0;
      if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &length) && length > 0) duration_ = length;
    }
    return duration_;
  }
  bool Ended() override {
    Poll();
    return ended_;
  }
  void SetVolume(double level) override {
    if (level < 0) level = 0;
    if (level > 1) level = 1;
    g_object_set(playbin_, "volume", level, nullptr);
  }
  int NativeWidth() const override { return width_; }
  int NativeHeight() const override { return height_; }

  std::shared_ptr<TVideoFrame> TakeFrame() override {
    std::lock_guard lock(mutex_);
    if (serial_ == taken_) return nullptr;
    taken_ = serial_;
    return latest_;
  }
  std::shared_ptr<TVideoFrame> LastFrame() override {
    std::lock_guard lock(mutex_);
    taken_ = serial_;
    return latest_;
  }

 private:
  static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self) {
    return static_cast<TGstVideoStream*>(self)->Keep(gst_app_sink_pull_preroll(sink));
  }
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
    return static_cast<TGstVideoStream*>(self)->Keep(gst_app_sink_pull_sample(sink));
  }
  // On the streaming thread: the sample becomes the newest picture.
  GstFlowReturn Keep(GstSample* sample) {
    if (!sample) return GST_FLOW_ERROR;
    std::shared_ptr<TVideoFrame> frame = TGstFrame::Make(sample);
    if (!frame) return GST_FLOW_OK;  // a picture that cannot be read is skipped
    std::lock_guard lock(mutex_);
    latest_ = std::move(frame);
    ++serial_;
    return GST_FLOW_OK;
  }

  // Pauses the new stream and waits until its first picture is there, or
  // until it reports an error (a damaged file fails at once instead of when
  // the time is up).
  bool WaitForPreroll() {
    const GstStateChangeReturn change = gst_element_set_state(playbin_, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE) return false;
    if (change != GST_STATE_CHANGE_ASYNC) return true;
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus_, kOpenTimeout, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    if (!message) return false;
    const bool done = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
    if (!done) gst_bus_post(bus_, gst_message_ref(message));  // kept for BusError
    gst_message_unref(message);
    return done && gst_element_get_state(playbin_, nullptr, nullptr, 0) == GST_STATE_CHANGE_SUCCESS;
  }

  // Reads what the stream reported: its end, or an error (which ends it).
  void Poll() {
    while (GstMessage* message =
               gst_bus_pop_filtered(bus_, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || seekSeqnum_ == GST_SEQNUM_INVALID ||
          gst_message_get_seqnum(message) == seekSeqnum_)
        ended_ = true;
      gst_message_unref(message);
    }
  }
  // The text of the first error on the bus, or empty.
  std::string BusError() {
    std::string text;
    while (GstMessage* message = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
      if (text.empty()) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        text = error && error->message ? error->message : "GStreamer error";
        if (error) g_error_free(error);
      }
      gst_message_unref(message);
    }
    return text;
  }

  GstElement* playbin_ = nullptr;
  GstBus* bus_ = nullptr;
  int width_ = 0, height_ = 0;
  int64_t duration_ = 0;
  int64_t position_ = 0;
  bool ended_ = false;
  guint32 seekSeqnum_ = GST_SEQNUM_INVALID;
  std::mutex mutex_;
  std::shared_ptr<TVideoFrame> latest_;
  uint64_t serial_ = 0, taken_ = 0;
};

}  // namespace

std::unique_ptr<TVideoStream> OpenGstVideo(const std::filesystem::path& File, std::string* Error) {
  std::string error;
  std::unique_ptr<TGstVideoStream> stream;
  if (!InitGstreamer()) {
    error = "GStreamer could not be initialised";
  } else {
    std::error_code code;
    if (!std::filesystem::is_regular_file(File, code)) {
      error = "no such file";
    } else {
      stream = std::make_unique<TGstVideoStream>();
      if (!stream->Start(File, error)) stream.reset();
    }
  }
  if (Error) *Error = error;
  return stream;
}

}  // namespace kiv::platform
