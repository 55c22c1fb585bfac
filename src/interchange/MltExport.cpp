#include "interchange/MltExport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>

#include "interchange/FileNames.h"
#include "interchange/XmlText.h"
#include "platform/AtomicFile.h"

namespace orvanta::interchange {

namespace {

constexpr size_t kPieceBytes = 1 << 20;

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

long long Frames(double seconds, const Rational& rate) {
    return seconds > 0 ? std::llround(seconds * rate.num / rate.den) : 0;
}

void Property(std::string& out, const char* indent, const std::string& name,
              const std::string& value) {
    out += indent;
    out += "<property name=\"" + XmlEscape(name) + "\">" + XmlEscape(value) + "</property>\n";
}

}  // namespace

void WriteMltXml(const std::vector<MltPiece>& pieces, const std::vector<const VideoShape*>& shapes,
                 const MltOptions& options, const std::function<void(std::string_view)>& write) {
    if (pieces.empty()) return;
    // Written out in pieces of about a megabyte: a project of 100 000 scenes is tens of them.
    std::string out;
    const auto flush = [&](size_t above) {
        if (out.size() <= above) return;
        write(out);
        out.clear();
    };
    const VideoShape& profile = *shapes.front();
    const Rational& rate = profile.rate;
    int darNum = profile.width * profile.pixelAspect.num;
    int darDen = profile.height * profile.pixelAspect.den;
    if (const int g = std::gcd(darNum, darDen); g > 0) darNum /= g, darDen /= g;
    out.reserve(kPieceBytes + 4096);
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += "<mlt LC_NUMERIC=\"C\" version=\"7.0.0\" title=\"" + XmlEscape(options.title) +
           "\" producer=\"main\">\n";
    out += "  <profile description=\"" + std::to_string(profile.width) + "x" +
           std::to_string(profile.height) + "\" width=\"" + std::to_string(profile.width) +
           "\" height=\"" + std::to_string(profile.height) +
           "\" progressive=\"1\" sample_aspect_num=\"" + std::to_string(profile.pixelAspect.num) +
           "\" sample_aspect_den=\"" + std::to_string(profile.pixelAspect.den) +
           "\" display_aspect_num=\"" + std::to_string(darNum) + "\" display_aspect_den=\"" +
           std::to_string(darDen) + "\" frame_rate_num=\"" + std::to_string(rate.num) +
           "\" frame_rate_den=\"" + std::to_string(rate.den) + "\" colorspace=\"" +
           (profile.height >= 720 ? "709" : "601") + "\"/>\n";

    // One producer per video, numbered in order of first use, as long as the video says or as
    // its last entry needs where it does not say.
    std::map<std::string, long long> neededOf;
    for (const MltPiece& piece : pieces) {
        long long& needed = neededOf[piece.resource];
        needed = std::max(needed, Frames(piece.start + piece.length, rate) + 1);
    }
    std::map<std::string, std::string> producerOf;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const MltPiece& piece = pieces[i];
        if (producerOf.count(piece.resource)) continue;
        const std::string id = "producer" + std::to_string(producerOf.size());
        producerOf.emplace(piece.resource, id);
        const long long length =
            std::max(neededOf[piece.resource], Frames(shapes[i]->seconds, rate));
        out +=
            "  <producer id=\"" + id + "\" in=\"0\" out=\"" + std::to_string(length - 1) + "\">\n";
        Property(out, "    ", "length", std::to_string(length));
        Property(out, "    ", "resource", piece.resource);
        Property(out, "    ", "mlt_service", "avformat");
        out += "  </producer>\n";
    }

    const auto entryFrames = [&](const MltPiece& piece) {
        const long long in = Frames(piece.start, rate);
        return std::make_pair(in, std::max(1LL, Frames(piece.start + piece.length, rate) - in));
    };
    long long total = 0;
    for (const MltPiece& piece : pieces) total += entryFrames(piece).second;
    out += "  <playlist id=\"scenes\">\n";
    Property(out, "    ", "shotcut:video", "1");
    Property(out, "    ", "shotcut:name", "V1");
    for (const MltPiece& piece : pieces) {
        const auto [in, count] = entryFrames(piece);
        out += "    <entry producer=\"" + producerOf[piece.resource] + "\" in=\"" +
               std::to_string(in) + "\" out=\"" + std::to_string(in + count - 1) + "\">\n";
        Property(out, "      ", "shotcut:caption", piece.scene->title);
        Property(out, "      ", "title", piece.scene->title);
        Property(out, "      ", "orvanta:id", piece.scene->id);
        out += "    </entry>\n";
        flush(kPieceBytes);
    }
    out += "  </playlist>\n";
    out += "  <tractor id=\"main\" in=\"0\" out=\"" + std::to_string(std::max(0LL, total - 1)) +
           "\">\n";
    Property(out, "    ", "shotcut", "1");
    Property(out, "    ", "title", options.title);
    out += "    <track producer=\"scenes\"/>\n";
    out += "  </tractor>\n";
    out += "</mlt>\n";
    flush(0);
}

std::string MltProjectXml(const std::vector<MltPiece>& pieces,
                          const std::vector<const VideoShape*>& shapes, const MltOptions& options) {
    std::string document;
    WriteMltXml(pieces, shapes, options, [&](std::string_view part) { document += part; });
    return document;
}

MltResult WriteMltProject(const std::string& path, const std::vector<SceneRecord>& scenes,
                          const MltOptions& options) {
    MltResult result;
    const auto locate = [&](const std::string& recorded) -> std::optional<std::string> {
        if (options.locateSource) return options.locateSource(recorded);
        if (IsFile(recorded)) return recorded;
        return std::nullopt;
    };
    const std::filesystem::path project(Absolute(path));
    const std::filesystem::path clipFolder =
        project.parent_path() / (project.filename().string() + ".clips");

    // Each source is found and probed once; a shape is kept by its resolved path.
    std::map<std::string, std::optional<std::string>> located;
    std::map<std::string, std::unique_ptr<VideoShape>> shapeOf;
    std::vector<MltPiece> pieces;
    std::vector<const VideoShape*> shapes;
    pieces.reserve(scenes.size());
    shapes.reserve(scenes.size());
    for (const SceneRecord& scene : scenes) {
        auto found = located.find(scene.file);
        if (found == located.end()) {
            std::optional<std::string> where = locate(scene.file);
            if (where) {
                where = Absolute(*where);
                if (!shapeOf.count(*where)) {
                    try {
                        shapeOf[*where] = std::make_unique<VideoShape>(ProbeVideo(*where));
                    } catch (const VideoFileError&) {
                        where.reset();  // a source that cannot be read is as good as missing
                    }
                }
            }
            found = located.emplace(scene.file, where).first;
        }
        MltPiece piece;
        piece.scene = &scene;
        if (found->second) {
            piece.resource = *found->second;
            piece.start = scene.position;
            piece.length = scene.duration;
            pieces.push_back(piece);
            shapes.push_back(shapeOf[piece.resource].get());
            continue;
        }
        const std::string bytes = scene.clip ? scene.clip() : std::string();
        if (bytes.empty()) {
            result.skipped.push_back(scene.id + ": neither the source video (" + scene.file +
                                     ") nor a clip of the scene");
            continue;
        }
        std::error_code error;
        std::filesystem::create_directories(clipFolder, error);
        if (error) throw AtomicFileError("creating the folder", clipFolder.string(), error.value());
        const std::string clipPath = (clipFolder / (SceneFileStem(scene) + ".ogv")).string();
        WriteFileAtomically(clipPath, bytes, AtomicFile::Durability::Durable);
        result.clipsWritten.push_back(clipPath);
        try {
            auto shape = std::make_unique<VideoShape>(ProbeVideo(clipPath));
            piece.resource = clipPath;
            piece.length =
                shape->seconds > 0 ? std::min(scene.duration, shape->seconds) : scene.duration;
            shapes.push_back(shape.get());
            shapeOf[clipPath] = std::move(shape);
            pieces.push_back(piece);
        } catch (const VideoFileError& e) {
            result.skipped.push_back(scene.id + ": " + e.what());
        }
    }
    if (pieces.empty()) throw VideoFileError(path + ": no scene has a video to cut it from");
    result.entries = static_cast<int>(pieces.size());
    AtomicFile file(project.string(), AtomicFile::Durability::Durable);
    WriteMltXml(pieces, shapes, options, [&](std::string_view part) { file.Write(part); });
    file.Commit();
    return result;
}

}  // namespace orvanta::interchange
