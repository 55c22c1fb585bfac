#include "interchange/VideoExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "interchange/FileNames.h"
#include "interchange/SceneTranscoder.h"
#include "interchange/VideoProbe.h"
#include "platform/AtomicFile.h"
#include "platform/UniqueFd.h"

namespace orvanta::interchange {

namespace {

// The scene's clip as a file the media layer can open, removed with its holder.
class TemporaryClip {
  public:
    TemporaryClip(const std::string& folder, const std::string& bytes) {
        std::string name = folder + "/.orvanta-clip-XXXXXX";
        UniqueFd fd(::mkstemp(name.data()));
        if (!fd) throw AtomicFileError("creating", name, errno);
        path_ = name;
        try {
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote < 0) throw AtomicFileError("writing", name, errno);
                done += static_cast<size_t>(wrote);
            }
            if (!fd.Close()) throw AtomicFileError("closing", name, errno);
        } catch (...) {
            ::unlink(name.c_str());  // the destructor does not run for a failed constructor
            throw;
        }
    }
    ~TemporaryClip() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryClip(const TemporaryClip&) = delete;
    TemporaryClip& operator=(const TemporaryClip&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Coordinates as ISO 6709 writes them ("+52.5200+013.4050/"), as phones and galleries read them.
std::string Iso6709(double latitude, double longitude) {
    char text[48];
    std::snprintf(text, sizeof text, "%+08.4f%+09.4f/", latitude, longitude);
    return text;
}

std::vector<std::pair<std::string, std::string>> Metadata(const SceneRecord& scene,
                                                          VideoFormat format) {
    std::vector<std::pair<std::string, std::string>> tags;
    tags.emplace_back("title", scene.title);
    std::string date = scene.date;
    if (!date.empty() && !scene.time.empty()) date += "T" + scene.time;
    tags.emplace_back("date", date);
    const bool placed = scene.latitude && scene.longitude;
    const std::string coordinates = placed ? Iso6709(*scene.latitude, *scene.longitude) : "";
    if (format == VideoFormat::Mp4) {
        // MP4's location holds coordinates only; the place's name goes in the comment.
        tags.emplace_back("location", coordinates);
        tags.emplace_back("comment", scene.location);
    } else {
        tags.emplace_back("location", scene.location);
        tags.emplace_back("location_iso6709", coordinates);
    }
    return tags;
}

}  // namespace

const char* VideoExtension(VideoFormat format) {
    return format == VideoFormat::Mp4 ? ".mp4" : ".webm";
}

VideoExportReport ExportSceneVideos(
    const std::vector<SceneRecord>& scenes, const std::string& folder,
    const VideoExportOptions& options,
    const std::function<bool(const VideoExportProgress&)>& progress) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw AtomicFileError("creating the folder", folder, error.value());
    const auto locate = [&](const std::string& recorded) -> std::optional<std::string> {
        if (options.locateSource) return options.locateSource(recorded);
        if (IsFile(recorded)) return recorded;
        return std::nullopt;
    };
    VideoExportReport report;
    const int count = static_cast<int>(scenes.size());
    for (int i = 0; i < count; ++i) {
        const SceneRecord& scene = scenes[static_cast<size_t>(i)];
        if (progress && !progress({i, count, 0})) {
            report.cancelled = true;
            break;
        }
        TranscodeJob job;
        job.format = options.format;
        job.options = &options;
        job.metadata = Metadata(scene, options.format);
        std::optional<TemporaryClip> clip;
        std::string missing;
        try {
            if (options.from == SceneVideoSource::Source) {
                if (const auto where = locate(scene.file)) {
                    job.input = *where;
                    job.range = std::make_pair(scene.position, scene.position + scene.duration);
                } else {
                    missing = "the source video " + scene.file + " is not found, ";
                }
            }
            if (job.input.empty()) {
                const std::string bytes = scene.clip ? scene.clip() : std::string();
                if (bytes.empty()) {
                    report.skipped.push_back(scene.id + ": " + missing + "no clip");
                    continue;
                }
                clip.emplace(folder, bytes);
                job.input = clip->Path();
                job.inputName = "the clip of scene " + scene.id;
            }
            const std::string target = (std::filesystem::path(folder) /
                                        (SceneFileStem(scene) + VideoExtension(options.format)))
                                           .string();
            AtomicFile file(target, AtomicFile::Durability::Durable);
            job.output = file.TemporaryName();
            job.name = target;
            const TranscodeResult result = TranscodeScene(job, [&](double done) {
                return !progress || progress({i, count, done});
            });
            if (!result.complete) {
                report.cancelled = true;
                break;
            }
            file.Commit();
            report.written.push_back(target);
        } catch (const VideoFileError& e) {
            report.skipped.push_back(scene.id + ": " + e.what());
        } catch (const AtomicFileError& e) {
            report.skipped.push_back(scene.id + ": " + e.what());
        }
    }
    if (progress && !report.cancelled) progress({count, count, 1});
    return report;
}

}  // namespace orvanta::interchange
