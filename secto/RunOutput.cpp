#include "RunOutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "ProgressLines.h"

namespace orvanta::secto {
namespace {

constexpr int kDefaultColumns = 80;

std::string FieldOf(const RunOutput::Fields& fields, const char* key) {
    for (const auto& [k, v] : fields)
        if (std::string_view(k) == key) return v;
    return {};
}

double NumberOf(const RunOutput::Fields& fields, const char* key, double otherwise) {
    const std::string text = FieldOf(fields, key);
    if (text.empty()) return otherwise;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return *end == '\0' ? value : otherwise;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first `columns` characters of a UTF-8 text (a character is not cut in two).
std::string FirstColumns(const std::string& text, int columns) {
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == columns) return text.substr(0, i);
    }
    return text;
}

int ColumnsOf(std::FILE* terminal) {
    winsize size{};
    if (ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

}  // namespace

std::string DurationText(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

RunOutput::Mode RunOutput::ModeFor(std::FILE* out, bool recordsAsked) {
    return !recordsAsked && isatty(fileno(out)) ? Mode::Terminal : Mode::Records;
}

void RunOutput::Record(const char* word, const Fields& fields) {
    if (mode_ == Mode::Quiet) return;
    if (mode_ == Mode::Records) {
        WriteRecord(out_, word, fields);
        return;
    }
    const std::string_view w(word);
    if (w == "start") {
        const std::string parts = FieldOf(fields, "parts");
        if (!parts.empty()) unit_ = "part";
        of_ = parts.empty() ? FieldOf(fields, "sources") : parts;
        phase_ = "starting";
    } else if (w == "source" || w == "part") {
        item_ = FieldOf(fields, w == "source" ? "source" : "part");
        of_ = FieldOf(fields, "of");
        name_ = BaseName(FieldOf(fields, "file"));
        scene_.clear();
        scenes_ = FieldOf(fields, "scenes");
        phase_ = w == "source" ? "finding scenes" : "merging";
    } else if (w == "scenes") {
        scenes_ = FieldOf(fields, "found");
        phase_.clear();
    } else if (w == "scene") {
        scene_ = FieldOf(fields, "scene");
        scenes_ = FieldOf(fields, "of");
        if (FieldOf(fields, "status") == "found") {
            // --detect-only: the scenes are what the person asked for.
            ClearLine();
            std::fprintf(out_, "%s %s, scene %s: at %s s, %s s long\n", unit_.c_str(),
                         item_.c_str(), scene_.c_str(), FieldOf(fields, "position").c_str(),
                         FieldOf(fields, "duration").c_str());
        }
    } else if (w == "end") {
        ClearLine();
        const double seconds = NumberOf(fields, "seconds", 0);
        std::fprintf(out_, "secto: done in %s: %s scenes added, %s already there, %s failed\n",
                     DurationText(seconds).c_str(), FieldOf(fields, "added").c_str(),
                     FieldOf(fields, "present").c_str(), FieldOf(fields, "failed").c_str());
        std::fflush(out_);
        return;
    } else if (w != "detect" && w != "merged") {
        return;  // wait, failed: their messages say it
    }
    progress_ = NumberOf(fields, "progress", progress_);
    eta_ = NumberOf(fields, "eta", eta_);
    Show(Line());
}

void RunOutput::List(const std::string& text) {
    ClearLine();
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

std::string RunOutput::Line() const {
    std::string line;
    if (progress_ >= 0) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3d %%", static_cast<int>(progress_ * 100));
        line += percent;
    }
    if (!item_.empty()) line += "  " + unit_ + " " + item_ + "/" + of_ + " " + name_;
    if (!phase_.empty()) line += "  " + phase_;
    if (!scene_.empty()) line += "  scene " + scene_ + "/" + scenes_;
    if (eta_ >= 0) line += "  " + DurationText(eta_) + " left";
    return line;
}

void RunOutput::Show(const std::string& line) {
    // The cursor stays at the line's start, so that anything else written goes over it.
    std::fprintf(out_, "\r%s\x1b[K\r", FirstColumns(line, ColumnsOf(out_) - 1).c_str());
    std::fflush(out_);
    lineShown_ = true;
}

void RunOutput::ClearLine() {
    if (!lineShown_) return;
    std::fputs("\r\x1b[K", out_);
    std::fflush(out_);
    lineShown_ = false;
}

void RunOutput::Say(const char* format, ...) {
    const bool shown = lineShown_;
    ClearLine();
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(err_, format, arguments);
    va_end(arguments);
    std::fflush(err_);
    if (shown) Show(Line());
}

}  // namespace orvanta::secto
