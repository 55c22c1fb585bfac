#pragma once
// The sources of a large run: read from a list file, cut into pieces (whole sources, or slices of
// long ones) and shared among the tasks of a job array. Plain arithmetic on durations: every task
// computes the same shares from the same list.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::secto {

// The list cannot be read; the text names the file and the reason.
struct SourceListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One source of a list, with the length the list states for it (-1: none).
struct ListedSource {
    std::string path;
    double duration = -1;
    bool operator==(const ListedSource&) const = default;
};

// One path a line, in order; "-" reads standard input. Blank lines and lines whose first
// non-blank character is # are skipped; a line's own leading and trailing blanks are not part of
// its path, a carriage return at its end neither. A tab and a number of seconds after the path
// state its length (as `secto --durations` writes them), so that the tasks of an array share the
// list without each opening every video in it.
std::vector<ListedSource> ReadSourceList(const std::string& list);

// What one task makes of one source: all of it (end 0) or the scenes starting in [start, end).
struct Piece {
    size_t source = 0;  // index in the list
    double start = 0;
    double end = 0;
    bool Sliced() const { return start > 0 || end > 0; }
};

// Every source as one piece, or, when `sliceLength` > 0, one longer than it as equal slices of
// about that length (the last one reaching to the end). In list order, slices in time order.
// `durations[i]` is what source i's container states (0: not known, one piece).
std::vector<Piece> PiecesOf(const std::vector<double>& durations, double sliceLength);

// The pieces of share `task` of `tasks`: a run of consecutive pieces, the runs of about equal
// length (a piece goes to the share that holds the middle of its time along the whole list), so
// that the shares merged in order hold the scenes in the order of the list.
std::vector<Piece> ShareOf(const std::vector<Piece>& pieces, const std::vector<double>& durations,
                           int task, int tasks);

}  // namespace orvanta::secto
