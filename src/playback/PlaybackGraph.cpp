#include "playback/PlaybackGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/Logging.h"

namespace orvanta {
namespace {

// The picture format the panel paints without conversion (QImage::Format_RGB32 in memory).
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kFrameCaps = "video/x-raw,format=BGRx";
#else
constexpr const char* kFrameCaps = "video/x-raw,format=xRGB";
#endif

QString ErrorText(const GError* error) {
    return error ? QString::fromUtf8(error->message) : QString();
}

// GStreamer's error text and, after it, its debug text (which element failed, and why).
QString MessageError(GstMessage* message) {
    GError* raw = nullptr;
    gchar* rawDebug = nullptr;
    gst_message_parse_error(message, &raw, &rawDebug);
    ErrorPtr error(raw);
    CharPtr debug(rawDebug);
    QString text = ErrorText(error.get());
    if (debug) text += QStringLiteral(" (") + QString::fromUtf8(debug.get()) + QLatin1Char(')');
    return text;
}

bool IsFactory(GstElement* element, const char* name) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory &&
           g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), name) == 0;
}

// The desktop's sound outputs in the order a desktop chooses them: PulseAudio (which PipeWire
// desktops serve too), then ALSA. Never autoaudiosink: when both fail it goes on to JACK, whose
// client library maps memory in /dev/shm and dies of SIGBUS where that is small (a container's
// 64 KiB), taking the program with it. JACK is used only when GST_AUDIOSINK names it.
constexpr const char* kDesktopOutputs[] = {"pulsesink", "alsasink"};

// The first desktop output that opens, or null. Asked once: where there is no device the probe is
// slow and fills the terminal with the sound libraries' complaints.
const char* DesktopOutput() {
    static const char* const chosen = []() -> const char* {
        for (const char* name : kDesktopOutputs) {
            ElementPtr probe = MakeElement(name);
            if (!probe) continue;
            // Going to READY opens the device (or connects to the sound server).
            const bool opens =
                gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
            gst_element_set_state(probe.get(), GST_STATE_NULL);
            if (opens) return name;
        }
        qCWarning(lcPlayback) << "no sound output opens (PulseAudio, ALSA): playing without sound";
        return nullptr;
    }();
    return chosen;
}

struct AudioOutput {
    ElementPtr sink;
    bool silent = false;  // no output opened: a fake sink keeps time and drops the sound
};

// The sound output: the element named by GST_AUDIOSINK if it can be made, else the desktop's
// output; where none opens (servers, containers, CI), a fake sink that still keeps time, so that
// the picture plays at its pace.
AudioOutput MakeAudioOutput() {
    AudioOutput output;
    const QByteArray chosen = qgetenv("GST_AUDIOSINK");
    if (!chosen.isEmpty()) output.sink = MakeElement(chosen.constData());
    if (!output.sink) {
        if (const char* name = DesktopOutput()) output.sink = MakeElement(name);
        output.silent = !output.sink;
    }
    if (!output.sink) output.sink = MakeElement("fakesink");
    if (output.sink && IsFactory(output.sink.get(), "fakesink"))
        g_object_set(output.sink.get(), "sync", TRUE, nullptr);
    return output;
}

// A mapped frame that lives as long as the QImage that shows its pixels. The mapping holds a
// reference to the buffer, not to the sample: appsink reuses its sample objects.
struct MappedFrame {
    GstVideoFrame frame{};
};

void ReleaseMappedFrame(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    delete mapped;
}

// Graph times are GStreamer's signed 64-bit nanoseconds: any target from 0 up is one.
constexpr std::int64_t kMaxGraphTime = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::unique_ptr<PlaybackGraph> PlaybackGraph::Create(GraphFailure* failure) {
    auto fail = [failure](const char* message, QString detail = {}) {
        if (failure)
            *failure = {QCoreApplication::translate("orvanta::PlaybackGraph", message),
                        std::move(detail)};
        return std::unique_ptr<PlaybackGraph>();
    };
    GError* rawError = nullptr;
    if (!gst_init_check(nullptr, nullptr, &rawError)) {
        ErrorPtr error(rawError);
        return fail(
            QT_TRANSLATE_NOOP("orvanta::PlaybackGraph", "GStreamer could not be initialised"),
            ErrorText(error.get()));
    }
    std::unique_ptr<PlaybackGraph> graph(new PlaybackGraph);
    graph->playbin_ = MakeElement("playbin");
    if (!graph->playbin_)
        return fail(QT_TRANSLATE_NOOP("orvanta::PlaybackGraph",
                                      "GStreamer could not make its \"playbin\" element"),
                    "no playbin element");

    // The outputs through which the graph is shown and heard.
    graph->videoSink_ = MakeElement("appsink");
    if (!graph->videoSink_)
        return fail(
            QT_TRANSLATE_NOOP("orvanta::PlaybackGraph",
                              "GStreamer could not make its \"appsink\" element for the picture"),
            "no appsink element");
    AudioOutput audio = MakeAudioOutput();
    ElementPtr& audioSink = audio.sink;
    if (!audioSink)
        return fail(QT_TRANSLATE_NOOP("orvanta::PlaybackGraph",
                                      "GStreamer could not make a sound output element"),
                    "no audio sink element, not even fakesink");
    const CapsPtr caps(gst_caps_from_string(kFrameCaps));
    // Late frames are dropped as a video sink drops them, so the picture keeps up with the sound.
    g_object_set(graph->videoSink_.get(), "caps", caps.get(), "sync", TRUE, "qos", TRUE,
                 "max-lateness", gint64(20 * GST_MSECOND), "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &PlaybackGraph::NewPreroll;
    callbacks.new_sample = &PlaybackGraph::NewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(graph->videoSink_.get()), &callbacks, graph.get(),
                               nullptr);
    g_object_set(graph->playbin_.get(), "video-sink", graph->videoSink_.get(), "audio-sink",
                 audioSink.get(), nullptr);
    graph->silent_ = audio.silent;

    graph->bus_.reset(gst_element_get_bus(graph->playbin_.get()));
    if (!graph->bus_)
        return fail("GStreamer's \"playbin\" element gave no bus", "playbin has no bus");
    // A synchronous handler on the streaming thread: the playbin's first ASYNC_DONE (preroll) and
    // an ERROR become queued signals as they are posted; the messages stay on the bus for DrainBus.
    gst_bus_set_sync_handler(graph->bus_.get(), &PlaybackGraph::WatchBus, graph.get(), nullptr);

    // Rate changes keep the pitch of the sound (without the element the pitch changes with the
    // rate).
    if (ElementPtr scaletempo = MakeElement("scaletempo"))
        g_object_set(graph->playbin_.get(), "audio-filter", scaletempo.get(), nullptr);
    return graph;
}

PlaybackGraph::~PlaybackGraph() {
    closing_ = true;
    // Going to NULL joins the streaming threads, so no callback can reach this object afterwards.
    if (playbin_) gst_element_set_state(playbin_.get(), GST_STATE_NULL);
    if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

GstBusSyncReply PlaybackGraph::WatchBus(GstBus*, GstMessage* message, gpointer self) {
    auto* graph = static_cast<PlaybackGraph*>(self);
    if (graph->closing_) return GST_BUS_PASS;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(graph->playbin_.get()) && !graph->failed_ &&
                !graph->prerolled_.exchange(true))
                emit graph->prerolled();
            break;
        case GST_MESSAGE_ERROR: {
            const QString detail = MessageError(message);
            if (graph->prerolled_ || graph->failed_.exchange(true)) {
                qCWarning(lcPlayback) << "playing" << graph->file_ << ":" << detail;
            } else {
                emit graph->failed(detail);
            }
            break;
        }
        default:
            break;
    }
    return GST_BUS_PASS;
}

bool PlaybackGraph::StartRender(const QString& file, QString* detail) {
    file_ = file;
    GError* rawError = nullptr;
    CharPtr uri(gst_filename_to_uri(QFile::encodeName(file).constData(), &rawError));
    if (!uri) {
        ErrorPtr error(rawError);
        if (detail) *detail = ErrorText(error.get());
        return false;
    }
    g_object_set(playbin_.get(), "uri", uri.get(), nullptr);
    const GstStateChangeReturn change = gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL) {
        // Paused at once: no ASYNC_DONE will come.
        if (!prerolled_.exchange(true)) emit prerolled();
        return true;
    }
    if (change == GST_STATE_CHANGE_FAILURE) {
        // The error, if any, has gone through the bus watch already; the refusal is the news.
        failed_ = true;
        MessagePtr message(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR));
        if (detail)
            *detail = message ? MessageError(message.get())
                              : QStringLiteral("the pipeline refused to pause");
        gst_element_set_state(playbin_.get(), GST_STATE_NULL);
        return false;
    }
    return true;
}

bool PlaybackGraph::Run() {
    running_ = gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    return running_;
}

QString PlaybackGraph::TakeError() {
    MessagePtr message(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR));
    return message ? MessageError(message.get()) : QString();
}

void PlaybackGraph::Pause() {
    running_ = false;
    gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
}

bool PlaybackGraph::Advancing() {
    DrainBus();
    // A seek on its way (or one waiting for it) is only sent and seen through the position.
    return (running_ && !ended_) || seekPending_ || seekWaiting_;
}

void PlaybackGraph::DrainBus() {
    // Nothing watches the graph's events, but the bus must not grow for as long as a video plays.
    // A failure while playing shows as a stopped picture; its reason is kept in the log.
    while (MessagePtr message{gst_bus_pop(bus_.get())}) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_LATENCY)
            gst_bin_recalculate_latency(GST_BIN(playbin_.get()));
        else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            qCWarning(lcPlayback) << file_ << "stopped:" << MessageError(message.get());
        else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
            ended_ = true;
    }
}

std::int64_t PlaybackGraph::Duration() {
    DrainBus();
    gint64 duration = 0;
    if (!gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &duration) || duration < 0)
        return 0;
    return duration;
}

std::int64_t PlaybackGraph::CurrentPosition() {
    DrainBus();
    if (seekPending_) {
        // Until the pipeline has settled at the target, the target is the position, as a
        // graph reports it at once after a seek.
        if (gst_element_get_state(playbin_.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC)
            return seekTarget_;
        seekPending_ = false;
        // The seek on its way has landed: the newest target that waited for it goes now.
        if (seekWaiting_ && Seek(seekTarget_)) return seekTarget_;
    }
    gint64 position = 0;
    if (gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &position) && position >= 0)
        lastPosition_ = position;
    return lastPosition_;
}

void PlaybackGraph::SetPositions(std::int64_t target) {
    target = std::clamp<std::int64_t>(target, 0, kMaxGraphTime);
    ended_ = false;  // a flushing seek (now or once the one on its way lands) leaves the end
    if (seekPending_ &&
        gst_element_get_state(playbin_.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC) {
        seekWaiting_ = true;
        seekTarget_ = target;
        lastPosition_ = target;
        return;
    }
    Seek(target);
}

bool PlaybackGraph::Seek(std::int64_t target) {
    seekWaiting_ = false;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek(playbin_.get(), rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, target,
                          GST_SEEK_TYPE_NONE, -1))
        return false;
    ++seeksIssued_;
    seekPending_ = true;
    seekTarget_ = target;
    lastPosition_ = target;
    return true;
}

void PlaybackGraph::SetRate(double rate) {
    if (rate <= 0 || rate == rate_) return;
    // A rate is given by a seek; it restarts from where the graph stands.
    gint64 position = 0;
    if (!gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &position) || position < 0)
        position = 0;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (gst_element_seek(playbin_.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, position,
                         GST_SEEK_TYPE_NONE, -1))
        rate_ = rate;
}

void PlaybackGraph::SetVolume(double linear) {
    g_object_set(playbin_.get(), "volume", std::clamp(linear, 0.0, 1.0), nullptr);
}

double PlaybackGraph::Volume() const {
    gdouble volume = 0;
    g_object_get(playbin_.get(), "volume", &volume, nullptr);
    return volume;
}

VideoFrame PlaybackGraph::TakeFrame() {
    QMutexLocker lock(&frameMutex_);
    framePending_ = false;
    return std::exchange(frame_, VideoFrame{});
}

std::uint64_t PlaybackGraph::FramesDropped() const {
    GstStructure* raw = nullptr;
    g_object_get(videoSink_.get(), "stats", &raw, nullptr);
    const StructurePtr stats(raw);
    guint64 dropped = 0;
    if (stats) gst_structure_get_uint64(stats.get(), "dropped", &dropped);
    return dropped;
}

GstFlowReturn PlaybackGraph::NewSample(GstAppSink* sink, gpointer self) {
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (sample) static_cast<PlaybackGraph*>(self)->OnSample(sample.get());
    return GST_FLOW_OK;
}

GstFlowReturn PlaybackGraph::NewPreroll(GstAppSink* sink, gpointer self) {
    SamplePtr sample(gst_app_sink_pull_preroll(sink));
    if (sample) static_cast<PlaybackGraph*>(self)->OnSample(sample.get());
    return GST_FLOW_OK;
}

void PlaybackGraph::OnSample(GstSample* sample) {
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
    auto* mapped = new MappedFrame;
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        delete mapped;
        return;
    }
    // The image borrows the decoded pixels; they go back to GStreamer with its last copy.
    VideoFrame frame;
    frame.image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
                         info.width, info.height, GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0),
                         QImage::Format_RGB32, &ReleaseMappedFrame, mapped);
    const double par = info.par_d > 0 && info.par_n > 0 ? double(info.par_n) / info.par_d : 1.0;
    frame.displaySize = QSizeF(info.width * par, info.height);
    ++framesDelivered_;
    bool announce = false;
    {
        QMutexLocker lock(&frameMutex_);
        announce = !framePending_;
        framePending_ = true;
        frame_ = std::move(frame);
    }
    if (announce) emit frameReady();
}

}  // namespace orvanta
