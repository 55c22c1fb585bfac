#include "TableMaker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ClipReader.h"
#include "JpegPageWriter.h"
#include "TableLayout.h"
#include "TimeLabel.h"
#include "tables/PageFileNames.h"

namespace orvanta::tessello {
namespace {

constexpr int kJpegQuality = 85;
// Page 1 is what the person waits for; the pages after it are background work, whose threads give
// way to the program decoding page 1 for the screen (and to anything else on the machine).
constexpr int kLaterPagesNice = 10;

void LowerPriority(pid_t thread) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kLaterPagesNice);
}

// A run of thumbnails of one page, decoded by one thread in time order.
struct Chunk {
    int page;
    int firstCell, endCell;
};

class TableRun {
  public:
    TableRun(const TableOptions& options, ClipReader& firstReader)
        : options_(options),
          layout_(options.width, options.columns, options.rows, options.border,
                  firstReader.aspect()),
          times_(ThumbnailTimes(firstReader.duration(), layout_.cellsPerPage() * options.pages)),
          pages_(static_cast<std::size_t>(options.pages)) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        threads_ = static_cast<int>(
            std::min<unsigned>({cores, 4u, static_cast<unsigned>(layout_.cellsPerPage())}));
        // Thumbnails far apart are each sought anyway: the threads then take them one at a time,
        // so that neither idles while the other decodes the last ones of a page. Close together,
        // each thread decodes on through a run of them.
        const int cells = layout_.cellsPerPage();
        const bool eachSought =
            times_.size() > 1 && times_[1] - times_[0] > ClipReader::kDecodeOnSeconds;
        const int parts = eachSought ? cells : threads_;
        for (int page = 0; page < options.pages; ++page) {
            for (int part = 0; part < parts; ++part)
                chunks_.push_back({page, cells * part / parts, cells * (part + 1) / parts});
            pages_[static_cast<std::size_t>(page)].chunksLeft = parts;
        }
    }

    bool Run(std::unique_ptr<ClipReader> firstReader, const std::atomic<bool>& stopRequested,
             const std::function<void(int page)>& pageWritten) {
        std::vector<std::thread> workers;
        workers.emplace_back(
            [this, reader = std::move(firstReader)]() mutable { Work(std::move(reader)); });
        for (int i = 1; i < threads_; ++i) workers.emplace_back([this] { Work(nullptr); });

        std::vector<std::string> written;
        std::exception_ptr failure;
        bool stopped = false;
        for (int page = 0; page < options_.pages && !failure && !stopped; ++page) {
            std::unique_ptr<Canvas> canvas = WaitForPage(page, stopRequested, failure, stopped);
            if (!canvas) break;
            const std::string name = PageFileName(options_.base, page + 1);
            try {
                WriteJpegPage(*canvas, name, kJpegQuality);
                written.push_back(name);
                if (pageWritten) pageWritten(page + 1);
                if (page == 0 && options_.pages > 1) StartLaterPages();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        abort_ = true;
        for (auto& worker : workers) worker.join();
        if (failure || stopped) {
            for (const std::string& name : written) unlink(name.c_str());
            if (failure) std::rethrow_exception(failure);
        }
        return !stopped;
    }

  private:
    struct PageState {
        std::unique_ptr<Canvas> canvas;
        int chunksLeft = 0;
    };

    Canvas& CanvasOf(int page) {
        std::lock_guard lock(mutex_);
        auto& state = pages_[static_cast<std::size_t>(page)];
        if (!state.canvas)
            state.canvas = std::make_unique<Canvas>(layout_.pageWidth(), layout_.pageHeight(),
                                                    options_.borderColour);
        return *state.canvas;
    }

    std::unique_ptr<Canvas> WaitForPage(int page, const std::atomic<bool>& stopRequested,
                                        std::exception_ptr& failure, bool& stopped) {
        std::unique_lock lock(mutex_);
        auto& state = pages_[static_cast<std::size_t>(page)];
        // Asked before every page, also one made already: when the workers are ahead of the
        // writing, a stop would otherwise wait for the whole table.
        for (;;) {
            if (stopRequested) {
                stopped = true;
                return nullptr;
            }
            if (state.chunksLeft == 0 || failure_) break;
            done_.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (failure_) {
            failure = failure_;
            return nullptr;
        }
        return std::move(state.canvas);
    }

    // On Linux a priority is each thread's own: every thread of the table maker is lowered.
    void StartLaterPages() {
        std::lock_guard lock(mutex_);
        laterPages_ = true;
        for (const pid_t worker : workerThreads_) LowerPriority(worker);
        LowerPriority(gettid());
    }

    void RegisterWorker() {
        std::lock_guard lock(mutex_);
        workerThreads_.push_back(gettid());
        if (laterPages_) LowerPriority(gettid());
    }

    void Work(std::unique_ptr<ClipReader> reader) {
        RegisterWorker();
        try {
            if (!reader) reader = std::make_unique<ClipReader>(options_.video);
            for (;;) {
                const std::size_t index = nextChunk_++;
                if (abort_ || index >= chunks_.size()) return;
                const Chunk chunk = chunks_[index];
                Canvas& canvas = CanvasOf(chunk.page);
                for (int cell = chunk.firstCell; cell < chunk.endCell && !abort_; ++cell) {
                    const Rect r = layout_.Cell(cell);
                    const double wanted = times_[static_cast<std::size_t>(
                        chunk.page * layout_.cellsPerPage() + cell)];
                    const double at = reader->ReadFrameNear(wanted, canvas.at(r.x, r.y),
                                                            canvas.stride(), r.width, r.height);
                    DrawTimeLabel(canvas, r, TimeText(at));
                }
                std::lock_guard lock(mutex_);
                --pages_[static_cast<std::size_t>(chunk.page)].chunksLeft;
                done_.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            abort_ = true;
            done_.notify_all();
        }
    }

    const TableOptions& options_;
    TableLayout layout_;
    std::vector<double> times_;
    std::vector<Chunk> chunks_;
    std::vector<PageState> pages_;
    int threads_ = 1;
    std::atomic<std::size_t> nextChunk_{0};
    std::atomic<bool> abort_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    std::exception_ptr failure_;
    std::vector<pid_t> workerThreads_;
    bool laterPages_ = false;
};

}  // namespace

std::vector<double> ThumbnailTimes(double duration, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(duration * (i + 0.5) / count);
    return times;
}

bool MakeTables(const TableOptions& options, const std::atomic<bool>& stopRequested,
                const std::function<void(int page)>& pageWritten) {
    auto reader = std::make_unique<ClipReader>(options.video);
    TableRun run(options, *reader);
    return run.Run(std::move(reader), stopRequested, pageWritten);
}

}  // namespace orvanta::tessello
