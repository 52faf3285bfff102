// The threads of a batch: files worked on side by side, one per worker, and handed
// back one after another in the files' order on the thread that runs the batch, so
// that whoever watches sees what converting one file after the other shows.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Where a batch stands, for a front end that shows progress. Each file goes through
// these steps in order; a file that is skipped stops after Reading.
enum class BatchStep { Reading, Converting, Checking };

// What the workers do with a batch's files; every call but Work comes on the thread
// that called Run.
class IOrderedFiles {
public:
    virtual ~IOrderedFiles() = default;
    // Works on file index on a worker. step reports each step before it starts and
    // answers false once the file is not wanted any more: Work then ends soon,
    // leaving nothing behind. Never throws.
    virtual void Work(size_t index, const std::function<bool(BatchStep)>& step) = 0;
    // A step of the first file not yet finished, in order.
    virtual void OnStep(size_t index, BatchStep step) = 0;
    // File index is done and every file before it finished: false ends the batch.
    virtual bool Finish(size_t index) = 0;
    // Asked before a file is begun (the first excepted): true ends the batch after
    // the files finished so far.
    virtual bool StopRequested() = 0;
    // Whether later must wait for earlier to finish before it is begun: their names
    // could meet in the folder.
    virtual bool MustFollow(size_t later, size_t earlier) = 0;
};

class OrderedWorkers {
public:
    // How the batch ended.
    enum class End { RanToEnd, Ended, Stopped };

    OrderedWorkers(IOrderedFiles& files, size_t fileCount, size_t workerCount);
    // Waits for the workers; unfinished files are dropped.
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Runs the batch; at most workerCount files are begun and not yet finished at any
    // time. Ended: Finish said false; Stopped: StopRequested said true before file
    // *next (whose count of files not begun is fileCount - next).
    End Run(size_t& next);

    // For Work: waits until every file before index is finished, so that an act of
    // index (making the output folder) comes when it would converting one file after
    // the other. False when the file is not wanted any more.
    [[nodiscard]] bool WaitUntilFirst(size_t index);

private:
    struct FileState {
        std::vector<BatchStep> steps;
        bool done = false;
    };

    void WorkerLoop();
    // Hands on files while the window has room; with the lock held. Asks the caller
    // (StopRequested, MustFollow) with the lock released.
    void BeginMore(std::unique_lock<std::mutex>& lock);
    void RunInline(std::unique_lock<std::mutex>& lock);
    void DropTheRest();

    IOrderedFiles& files_;
    size_t fileCount_;
    size_t workerCount_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FileState> states_;
    std::vector<size_t> queue_;  // begun, not yet taken by a worker, in order
    size_t first_ = 0;           // the first file not yet finished
    size_t begun_ = 0;           // files handed on so far
    bool stopAsked_ = false;     // StopRequested said true before a file beyond the first
    bool dropping_ = false;      // the batch has ended: no file is wanted any more
    std::vector<std::thread> threads_;
};
