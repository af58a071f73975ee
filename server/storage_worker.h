#pragma once
// A thread that owns one database connection. Jobs queue up while a batch is being written;
// the worker takes the whole queue, runs each job in its own savepoint inside one transaction,
// and commits. Only after the commit does it run the jobs' completions, so nothing is announced
// to a player before it is on disk (group commit). A StoragePool runs several such workers, each
// with its own connection, and gives each player's jobs to one of them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "server/database.h"

namespace narvo::server {

template <typename Context>
class StorageWorker {
public:
    using Completion = std::function<void()>;
    // Runs on the storage thread; may throw (its savepoint is then rolled back and its
    // `onFailure`, if any, runs after the commit instead of the completion).
    using Job = std::function<Completion(Context&)>;

    // `makeContext` runs on the storage thread and builds the context (opening the database).
    explicit StorageWorker(std::function<std::unique_ptr<Context>()> makeContext) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, make = std::move(makeContext), &ready]() mutable {
            try {
                context_ = make();
            } catch (...) {
                ready.set_exception(std::current_exception());
                return;
            }
            ready.set_value();
            Loop();
            context_.reset();
        });
        try {
            started.get();
        } catch (...) {
            thread_.join();
            throw;
        }
    }

    ~StorageWorker() { Stop(); }

    // Finishes the queued jobs, then ends the thread.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void Post(Job job, Completion onFailure = {}) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({std::move(job), std::move(onFailure)});
        }
        wake_.notify_one();
    }

    // Runs `fn(context)` on the storage thread and waits for its committed result. Rethrows
    // what `fn` threw. Not to be called from the storage thread.
    template <typename Fn>
    auto Call(Fn fn) -> std::invoke_result_t<Fn, Context&> {
        using R = std::invoke_result_t<Fn, Context&>;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        auto failure = std::make_shared<std::exception_ptr>();
        Post(
            [promise, failure, fn = std::move(fn)](Context& ctx) mutable -> Completion {
                try {
                    if constexpr (std::is_void_v<R>) {
                        fn(ctx);
                        return [promise] { promise->set_value(); };
                    } else {
                        auto value = std::make_shared<R>(fn(ctx));
                        return [promise, value] { promise->set_value(std::move(*value)); };
                    }
                } catch (...) {
                    *failure = std::current_exception();
                    throw;
                }
            },
            [this, promise, failure] {
                auto reason = current_ ? current_ : *failure;
                promise->set_exception(
                    reason ? reason
                           : std::make_exception_ptr(std::runtime_error("storage failure")));
            });
        return future.get();
    }

    uint64_t BatchCount() const { return batches_.load(); }

    // Inside an `onFailure` (on the storage thread): why the job failed, its own exception or
    // the one that kept its batch from committing.
    static std::exception_ptr CurrentFailure() { return current_; }

    // Deadlocks and serialization failures met (each reran its job) and early commits made so
    // that a row other back ends wait for is not held to the end of a batch.
    uint64_t RetryCount() const { return retries_.load(); }
    uint64_t EarlyCommitCount() const { return earlyCommits_.load(); }

private:
    static constexpr int kJobAttempts = 5;

    struct Entry {
        Job job;
        Completion onFailure;
    };

    void Loop() {
        std::deque<Entry> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty() && stopping_) return;
                batch.swap(queue_);
            }
            RunBatch(batch);
            batch.clear();
        }
    }

    void RunBatch(std::deque<Entry>& batch) {
        Database& db = context_->Db();
        struct Outcome {
            Completion completion;
            std::exception_ptr failure;  // set: the job failed and `completion` is its onFailure
        };
        std::vector<Outcome> done;
        done.reserve(batch.size());
        bool committed = false;
        // Jobs already committed, and on disk, by an early commit (below): they keep their
        // completions whatever becomes of the rest of the batch. (Those of a commit that did
        // not wait for the disk are not counted: should the batch then fail, they may not
        // have reached it, and are not announced.)
        size_t committedJobs = 0;
        std::exception_ptr batchFailure;
        std::exception_ptr firstDatabaseFailure;
        try {
            db.EnsureOpen();
            db.Begin();
            for (auto& entry : batch) {
                for (int attempt = 1;; ++attempt) {
                    db.Control("SAVEPOINT job");
                    try {
                        done.push_back({entry.job(*context_), nullptr});
                        db.Control("RELEASE job");
                        // The job holds a row that jobs elsewhere want (another player's, a
                        // shared pool's): committed now, not at the end of the batch. Without
                        // waiting for the disk: the batch's own commit waits for both, and
                        // only then are its jobs announced.
                        if (db.TakeCommitAfterJob()) {
                            db.CommitUnflushed();
                            ++earlyCommits_;
                            db.Begin();
                        }
                        break;
                    } catch (...) {
                        auto failure = std::current_exception();
                        const bool retry = attempt < kJobAttempts && IsRetryFailure(failure);
                        if (!retry && !firstDatabaseFailure && IsDatabaseFailure(failure))
                            firstDatabaseFailure = failure;
                        // A full disk may have ended the whole transaction: then the savepoint
                        // is gone, this throws, and the batch fails as one.
                        db.Control("ROLLBACK TO job");
                        db.Control("RELEASE job");
                        db.TakeCommitAfterJob();
                        // A serialization failure or deadlock: the job runs again, whole,
                        // in a transaction of its own after the jobs before it are committed,
                        // so that the row locks they hold no longer keep the other side of the
                        // conflict (another back end on the same database) waiting.
                        if (retry) {
                            ++retries_;
                            if (done.size() > committedJobs) {
                                db.Commit();
                                committedJobs = done.size();
                                db.Begin();
                            }
                            continue;
                        }
                        context_->OnJobFailed(failure);
                        // A copy: if the batch then fails to commit, the entry still holds it.
                        done.push_back({entry.onFailure, failure});
                        break;
                    }
                }
            }
            db.Commit();
            committed = true;
        } catch (...) {
            batchFailure = std::current_exception();
            context_->OnJobFailed(batchFailure);
            try {
                if (db.InTransaction()) db.Rollback();
            } catch (...) {
            }
        }
        ++batches_;
        if (!committed) {
            // Nothing of this batch after its last commit known on disk counts: those jobs fail,
            // with the first storage fault of the batch as their reason (a full disk, rather than
            // the savepoint it took away).
            const auto reason = firstDatabaseFailure ? firstDatabaseFailure : batchFailure;
            done.resize(committedJobs);
            for (size_t i = committedJobs; i < batch.size(); ++i) {
                if (!batch[i].onFailure) continue;
                RunFailure(batch[i].onFailure, reason);
            }
        }
        for (auto& outcome : done) {
            if (!outcome.completion) continue;
            if (outcome.failure) {
                RunFailure(outcome.completion, outcome.failure);
                continue;
            }
            try {
                outcome.completion();
            } catch (...) {
                context_->OnJobFailed(std::current_exception());
            }
        }
    }

    static bool IsRetryFailure(const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const DatabaseError& e) {
            return e.IsRetry();
        } catch (...) {
            return false;
        }
    }

    static bool IsDatabaseFailure(const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const DatabaseError&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    void RunFailure(const Completion& onFailure, const std::exception_ptr& reason) {
        current_ = reason;
        try {
            onFailure();
        } catch (...) {
        }
        current_ = nullptr;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    bool stopping_ = false;
    std::unique_ptr<Context> context_;
    std::thread thread_;
    std::atomic<uint64_t> batches_{0};
    std::atomic<uint64_t> retries_{0};
    std::atomic<uint64_t> earlyCommits_{0};
    // Set on a storage thread while it runs an `onFailure`.
    static inline thread_local std::exception_ptr current_;
};

// Several storage workers, each with a connection of its own. A player's jobs all go to one
// worker (chosen by the player's id), so they run and are answered in the order they were
// posted; jobs of no player go to the workers in turn. Workers commit on their own (group
// commit per worker); completions still run only after their own batch's commit.
template <typename Context>
class StoragePool {
public:
    using Worker = StorageWorker<Context>;
    using Completion = typename Worker::Completion;
    using Job = typename Worker::Job;

    // `makeContext` runs once on each worker's thread, one worker after the other.
    explicit StoragePool(std::function<std::unique_ptr<Context>()> makeContext,
                         int connections = 1) {
        const int n = std::max(1, connections);
        workers_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) workers_.push_back(std::make_unique<Worker>(makeContext));
    }

    size_t Size() const { return workers_.size(); }

    // Finishes every worker's queued jobs, then ends the threads.
    void Stop() {
        for (auto& w : workers_) w->Stop();
    }

    void Post(Job job, Completion onFailure = {}) {
        Any().Post(std::move(job), std::move(onFailure));
    }
    // A job of `player` (0: of no player).
    void Post(int64_t player, Job job, Completion onFailure = {}) {
        Of(player).Post(std::move(job), std::move(onFailure));
    }

    template <typename Fn>
    auto Call(Fn fn) -> std::invoke_result_t<Fn, Context&> {
        return Any().Call(std::move(fn));
    }
    template <typename Fn>
    auto Call(int64_t player, Fn fn) -> std::invoke_result_t<Fn, Context&> {
        return Of(player).Call(std::move(fn));
    }

    uint64_t BatchCount() const { return Sum(&Worker::BatchCount); }
    uint64_t RetryCount() const { return Sum(&Worker::RetryCount); }
    uint64_t EarlyCommitCount() const { return Sum(&Worker::EarlyCommitCount); }

    static std::exception_ptr CurrentFailure() { return Worker::CurrentFailure(); }

private:
    Worker& Of(int64_t player) {
        if (player <= 0) return Any();
        return *workers_[static_cast<uint64_t>(player) % workers_.size()];
    }
    Worker& Any() {
        if (workers_.size() == 1) return *workers_.front();
        return *workers_[next_.fetch_add(1, std::memory_order_relaxed) % workers_.size()];
    }
    uint64_t Sum(uint64_t (Worker::*count)() const) const {
        uint64_t total = 0;
        for (const auto& w : workers_) total += ((*w).*count)();
        return total;
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<uint64_t> next_{0};
};

}  // namespace narvo::server
