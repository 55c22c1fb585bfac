#pragma once
// Where a run of secto tells what it does: the progress records (the format --help describes)
// for a program that reads them, or, for a person at a terminal, one line that is rewritten in
// place (how far, which video and scene, the time left) and a summary at the end. Messages for
// people go to standard error either way; on a terminal the line steps aside for them.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::secto {

class RunOutput {
  public:
    using Fields = std::vector<std::pair<const char*, std::string>>;
    // Quiet: no records and no line, as standard output carries a table (--format csv).
    enum class Mode { Records, Terminal, Quiet };

    RunOutput(std::FILE* out, std::FILE* err, Mode mode) : out_(out), err_(err), mode_(mode) {}
    // Records unless `out` is a terminal and the records were not asked for.
    static Mode ModeFor(std::FILE* out, bool recordsAsked);

    void Record(const char* word, const Fields& fields);
    // Text that is the run's result (a table), as it is.
    void List(const std::string& text);
    // A message for people, with its line break.
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));

  private:
    void Show(const std::string& line);
    void ClearLine();
    std::string Line() const;

    std::FILE* out_;
    std::FILE* err_;
    Mode mode_;
    bool lineShown_ = false;
    // What the line says, from the records so far.
    std::string unit_ = "video";  // "video", or "part" when merging
    std::string item_, of_, name_, scene_, scenes_, phase_;
    double progress_ = -1, eta_ = -1;
};

// "3 min 20 s", "1 h 5 min", "12 s": a duration as people read it.
std::string DurationText(double seconds);

}  // namespace orvanta::secto
