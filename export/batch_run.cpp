// The workers of a batch: each takes the next job, opens its animation,
// writes it and lets it go before taking another.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include <zamexport/batch.h>

namespace zamexport {

namespace {

using Clock = std::chrono::steady_clock;

// Workers share one counter of taken jobs, one summary and one mutex. The lock is held for taking
// a job and for reporting it, not while converting.
class BatchRun {
public:
    BatchRun(const std::vector<BatchJob>& jobs, const BatchOptions& options)
        : m_jobs(jobs), m_options(options), m_start(Clock::now())
    {
    }

    BatchSummary Run()
    {
        int workers = m_options.workers > 0 ? m_options.workers
                                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // More workers than jobs would idle: 3 jobs on 8 cores start 3. No jobs still give one
        // worker, which returns at once.
        workers = std::min<int>(workers, std::max<std::size_t>(1, m_jobs.size()));
        // Set before a thread starts, since Convert reads it without the lock.
        m_workers = workers;
        // One worker works on the caller's thread; more each on their own.
        std::vector<std::thread> threads;
        for (int i = 0; workers > 1 && i < workers; ++i)
            threads.emplace_back([this] { Work(); });
        if (workers == 1)
            Work();
        for (auto& thread : threads)
            thread.join();
        return m_summary;
    }

private:
    void Work()
    {
        for (;;) {
            // Looked at between jobs; those not yet taken get no report and are in no count of the
            // summary.
            if (m_options.cancel && m_options.cancel->load())
                return;
            std::size_t index;
            {
                std::lock_guard lock(m_mutex);
                if (m_next == m_jobs.size())
                    return;
                index = m_next++;
                m_current = m_jobs[index].input;
            }
            Finish(Convert(m_jobs[index]));
        }
    }

    // Fills its own report and reads members that do not change while threads run, so workers may
    // be in here together. The report starts as failed, so an early return for an error only adds
    // its message.
    BatchFileReport Convert(const BatchJob& job) const
    {
        BatchFileReport report{job.input, job.output, ExportResult::Status::Failed, job.problem, {}, {}};
        if (!job.problem.empty())
            return report;
        if (!m_options.loader) {
            report.message = "no way to open animations";
            return report;
        }
        // An existing output is skipped before the input is even opened.
        if (!m_options.exportOptions.force)
            for (const auto& file : ExportOutputFiles(job.output, m_options.format)) {
                std::error_code error;
                if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found) {
                    report.status = ExportResult::Status::Skipped;
                    report.message = file.string() + " exists (--force replaces it)";
                    return report;
                }
            }
        // Has to live until ExportWrite returns, as the view comes from it; it is freed when this
        // call ends, before the worker takes another job.
        std::unique_ptr<LoadedAnimation> animation = m_options.loader(job.input);
        if (!animation) {
            report.message = "out of memory";
            return report;
        }
        if (!animation->message.empty()) {
            report.message = animation->message;
            report.cause = animation->cause;
            return report;
        }
        std::error_code error;
        // Done only once the input has opened, so a bad one leaves no empty folders.
        std::filesystem::create_directories(job.output.parent_path(), error);
        if (error) {
            report.message = "cannot create " + job.output.parent_path().string() + ": " + error.message();
            return report;
        }
        ExportOptions exportOptions = m_options.exportOptions;
        // 16 cores with 4 workers give 4 threads each; 4 cores with 8 workers would give 0, so 1
        // is the least.
        if (exportOptions.threads == 0)  // the cores are the workers'
            exportOptions.threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / m_workers);
        ExportResult result = ExportWrite(animation->view, m_options.format, job.output, exportOptions);
        report.status = result.status;
        report.message = std::move(result.error);
        report.warnings = std::move(result.warnings);
        return report;
    }

    // The callbacks run under the lock, so they do not overlap, but a slow one keeps the other
    // workers from taking jobs.
    void Finish(const BatchFileReport& report)
    {
        std::lock_guard lock(m_mutex);
        switch (report.status) {
        case ExportResult::Status::Written:
            ++m_summary.converted;
            break;
        case ExportResult::Status::Skipped:
            ++m_summary.skipped;
            break;
        case ExportResult::Status::Failed:
            ++m_summary.failed;
            break;
        }
        if (m_options.fileDone)
            m_options.fileDone(report);
        ++m_done;
        if (m_options.progress) {
            BatchProgress progress;
            progress.done = m_done;
            progress.total = static_cast<int>(m_jobs.size());
            progress.current = m_current;
            progress.elapsedSeconds = std::chrono::duration<double>(Clock::now() - m_start).count();
            // m_done is at least 1 by now. 3 of 12 jobs in 30 s leave 30 / 3 * 9 = 90 s; jobs
            // still running count as not begun.
            progress.secondsLeft = progress.elapsedSeconds / m_done * (progress.total - m_done);
            m_options.progress(progress);
        }
    }

    const std::vector<BatchJob>& m_jobs;
    const BatchOptions& m_options;
    const Clock::time_point m_start;
    std::mutex m_mutex;
    std::size_t m_next = 0;
    int m_workers = 1;
    int m_done = 0;
    // The input taken last by any worker, which need not be the one just reported.
    std::filesystem::path m_current;
    BatchSummary m_summary;
};

}  // namespace

BatchSummary ExportRunBatch(const std::vector<BatchJob>& jobs, const BatchOptions& options)
{
    return BatchRun(jobs, options).Run();
}

}  // namespace zamexport
