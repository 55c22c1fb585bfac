#include "SourceList.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace orvanta::secto {
namespace {

std::string Trimmed(const std::string& line) {
    const char* blanks = " \t\r";
    const auto first = line.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

double LengthOf(const Piece& piece, const std::vector<double>& durations) {
    const double whole = piece.source < durations.size() ? durations[piece.source] : 0;
    const double end = piece.end > 0 ? piece.end : whole;
    return std::max(0.0, end - piece.start);
}

}  // namespace

std::vector<ListedSource> ReadSourceList(const std::string& list) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (list != "-") {
        file.open(list);
        if (!file)
            throw SourceListError("\"" + list +
                                  "\": cannot read the list of videos: " + std::strerror(errno));
        in = &file;
    }
    std::vector<ListedSource> sources;
    std::string line;
    while (std::getline(*in, line)) {
        std::string path = Trimmed(line);
        if (path.empty() || path[0] == '#') continue;
        double duration = -1;
        if (const auto tab = path.rfind('\t'); tab != std::string::npos) {
            // Only a number after the last tab is a length; anything else is part of the path.
            const std::string number = Trimmed(path.substr(tab + 1));
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(number.c_str(), &end);
            if (!number.empty() && *end == '\0' && errno == 0 && std::isfinite(value) &&
                value >= 0) {
                duration = value;
                path = Trimmed(path.substr(0, tab));
            }
        }
        sources.push_back({path, duration});
    }
    if (in->bad())
        throw SourceListError("\"" + list + "\": cannot read the list of videos to its end");
    return sources;
}

std::vector<Piece> PiecesOf(const std::vector<double>& durations, double sliceLength) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < durations.size(); ++i) {
        const double length = durations[i];
        if (sliceLength <= 0 || length <= sliceLength * 1.5) {
            pieces.push_back({i, 0, 0});
            continue;
        }
        // Equal slices on whole milliseconds: every task computes the same edges.
        const auto count = static_cast<size_t>(std::lround(length / sliceLength));
        for (size_t k = 0; k < count; ++k) {
            const double start = std::round(length * static_cast<double>(k) / count * 1000) / 1000;
            const double end =
                k + 1 == count ? 0 : std::round(length * (k + 1.0) / count * 1000) / 1000;
            pieces.push_back({i, start, end});
        }
    }
    return pieces;
}

std::vector<Piece> ShareOf(const std::vector<Piece>& pieces, const std::vector<double>& durations,
                           int task, int tasks) {
    double total = 0;
    for (const Piece& p : pieces) total += LengthOf(p, durations);
    std::vector<Piece> share;
    double before = 0;
    for (size_t j = 0; j < pieces.size(); ++j) {
        const double length = LengthOf(pieces[j], durations);
        // Without any stated length the pieces are shared by their count.
        const double middle = total > 0 ? (before + length / 2) / total
                                        : (static_cast<double>(j) + 0.5) / pieces.size();
        before += length;
        const int owner = std::min(tasks - 1, static_cast<int>(std::floor(middle * tasks)));
        if (owner == task) share.push_back(pieces[j]);
    }
    return share;
}

}  // namespace orvanta::secto
