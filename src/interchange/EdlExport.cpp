#include "interchange/EdlExport.h"

#include <cstdio>

#include "interchange/Timecode.h"
#include "platform/AtomicFile.h"

namespace orvanta::interchange {

namespace {

// One comment line holds one line of text.
std::string OneLine(const std::string& text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return line;
}

// The part of a recorded path after its last slash or backslash (Windows paths included).
std::string BaseName(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

EdlResult ScenesEdl(const std::vector<SceneRecord>& scenes, const EdlOptions& options) {
    EdlResult result;
    std::string& out = result.text;
    out += "TITLE: " + OneLine(options.title) + "\r\n";
    out += "FCM: NON-DROP FRAME\r\n\r\n";
    std::int64_t record = 0;  // record frames since 01:00:00:00
    int event = 0;
    // The record side is one timeline, counted at the first scene's rate.
    int recordBase = 0;
    for (const SceneRecord& s : scenes) {
        const double rate = s.sourceRate > 0 ? s.sourceRate : options.defaultRate;
        const int base = TimecodeBase(rate);
        if (recordBase == 0) recordBase = base;
        const std::int64_t in = FrameAt(s.position, rate);
        const std::int64_t out_ = FrameAt(s.position + s.duration, rate);
        if (out_ <= in) {
            result.skipped.push_back(s.id + ": shorter than a frame");
            continue;
        }
        const std::int64_t recordIn = std::int64_t(recordBase) * 3600 + record;
        record += out_ - in;
        char line[160];
        // Event number, reel, channels (audio and video), cut, then source and record in/out.
        std::snprintf(line, sizeof line, "%03d  %-8s %-5s %-8s %s %s %s %s\r\n", ++event, "AX",
                      "AA/V", "C", FrameTimecode(in, base).c_str(),
                      FrameTimecode(out_, base).c_str(),
                      FrameTimecode(recordIn, recordBase).c_str(),
                      FrameTimecode(recordIn + (out_ - in), recordBase).c_str());
        out += line;
        out += "* FROM CLIP NAME: " + OneLine(BaseName(s.file)) + "\r\n";
        out += "* SOURCE FILE: " + OneLine(s.file) + "\r\n";
        out += "* COMMENT: " + OneLine(s.id + " " + s.title) + "\r\n\r\n";
    }
    return result;
}

std::vector<std::string> WriteScenesEdl(const std::string& path,
                                        const std::vector<SceneRecord>& scenes,
                                        const EdlOptions& options) {
    EdlResult edl = ScenesEdl(scenes, options);
    WriteFileAtomically(path, edl.text, AtomicFile::Durability::Durable);
    return edl.skipped;
}

}  // namespace orvanta::interchange
