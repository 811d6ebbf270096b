#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/batch_inputs.h"
#include "cli/interruption.h"
#include "cli/picture_files.h"
#include "cli/progress.h"
#include "codec/codec_error.h"
#include "codec/commit_group.h"
#include "codec/file_extension.h"
#include "codec/memory_bound.h"
#include "codec/memory_budget.h"
#include "core/bands.h"

namespace lumivex::cli {

namespace {

// How long a written picture may wait to be synced and renamed into place with the ones written
// after it: one file system sync for them all costs a fraction of one fsync each.
constexpr auto kCommitDelay = std::chrono::seconds(1);
// Set, each picture is synced on its own as the single-file form does: for the benchmark that
// weighs the two (bench/durability.sh).
constexpr const char* kSyncEachPicture = "LUMIVEX_BENCH_SYNC_EACH";

struct Job {
    std::string input;
    std::optional<PictureFormat> format;  // none: the input's extension names no format
    std::string output;
    std::string failure;  // known before any reading: the input could not even be listed
};

enum class Outcome { Written, Skipped, Failed };

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// DIR/<subfolder>/<stem>.<ext> for every input, in --format or the input's own.
std::vector<Job> planJobs(const CommandLine& line, std::vector<BatchInput> inputs) {
    std::vector<Job> jobs;
    jobs.reserve(inputs.size());
    for (BatchInput& input : inputs) {
        Job job{input.path,
                line.batchFormat ? line.batchFormat : readFormatForName(input.path),
                {},
                input.failure};
        if (job.format && job.failure.empty()) {
            const std::string name = std::filesystem::path(input.path).filename().string();
            std::string stem = name.substr(0, name.size() - fileExtension(name).size());
            if (stem.empty()) {
                stem = name;
            }
            job.output = (std::filesystem::path(line.outDir) / input.subfolder /
                          (stem + "." + std::string(formatName(*job.format))))
                             .lexically_normal()
                             .string();
        }
        jobs.push_back(std::move(job));
        input = BatchInput{};  // a long list is held once, not twice
    }
    return jobs;
}

// Every input: those named, those of the list, and, with -r, the pictures in their folders.
std::vector<BatchInput> gatherInputs(const CommandLine& line) {
    std::vector<std::string> names = line.inputs;
    if (!line.filesFrom.empty()) {
        std::vector<std::string> listed = readNameList(line.filesFrom, line.nulSeparated);
        names.insert(names.end(), std::make_move_iterator(listed.begin()),
                     std::make_move_iterator(listed.end()));
    }
    return listInputs(std::move(names), InputWalk{line.recursive, line.hidden});
}

bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::pair(status.st_dev, status.st_ino);
}

// Why the outputs cannot be written as planned, or "".
std::string clash(const std::vector<Job>& jobs) {
    std::map<std::string_view, const Job*> byOutput;  // views of the jobs' own names
    std::set<std::pair<dev_t, ino_t>> inputs;
    for (const Job& job : jobs) {
        if (const auto identity = fileIdentity(job.input)) {
            inputs.insert(*identity);
        }
    }
    for (const Job& job : jobs) {
        if (job.output.empty()) {
            continue;
        }
        const auto [at, added] = byOutput.emplace(job.output, &job);
        if (!added) {
            return quoted(displayPath(at->second->input)) + " and " +
                   quoted(displayPath(job.input)) + " would both be written to " +
                   quoted(displayPath(job.output));
        }
        const auto identity = fileIdentity(job.output);
        if (identity && inputs.count(*identity) != 0) {
            return quoted(displayPath(job.output)) + ", the output of " +
                   quoted(displayPath(job.input)) + ", would replace an input";
        }
    }
    return {};
}

// What an existing output meets under the overwrite policy: "" when it may be replaced.
std::string existingOutputRefusal(const Job& job, CommandLine::Overwrite overwrite) {
    if (overwrite == CommandLine::Overwrite::Refuse && exists(job.output)) {
        return quoted(displayPath(job.output)) + ", the output of " +
               quoted(displayPath(job.input)) + ", exists already and is kept (--no-clobber)";
    }
    return {};
}

// A job holds its picture and as much again: a step's result beside it (runSteps), or while it is
// read, its decoder's scratch.
constexpr unsigned kPicturesAJobHolds = 2;

// Reads, processes and writes one input, its pictures drawn from `budget`; the failure's line,
// or "". `writeThreads` tells, when the picture is ready, how many threads its writer may use.
std::string process(const Job& job, const CommandLine& line, MemoryBudget& budget,
                    const std::function<unsigned()>& writeThreads) {
    if (!job.failure.empty()) {
        return job.failure;
    }
    try {
        const PictureBudgetScope scope(budget, kPicturesAJobHolds);
        InputPicture picture = readInput(job.input, line.autoOrient);
        if (!job.format) {
            throw std::logic_error("no format");  // openPicture has refused the name already
        }
        // Only once the input is known to be a picture: a failed input leaves no folder either.
        std::filesystem::create_directories(std::filesystem::path(job.output).parent_path());
        const Image image = runSteps(std::move(picture.image), line.steps);
        writeOutput(image, job.output, *job.format, picture.metadata, writeThreads(), line.encoder);
        return {};
    } catch (const CodecError& error) {
        return describe(error);
    } catch (const std::bad_alloc&) {
        return quoted(displayPath(job.input)) + ": out of memory";
    } catch (const std::filesystem::filesystem_error& error) {
        return quoted(displayPath(job.input)) + ": cannot create the folder " +
               quoted(displayPath(error.path1().string())) + ". " + error.code().message();
    } catch (const std::exception& error) {
        return quoted(displayPath(job.input)) + ": " + error.what();
    }
}

// --dry-run: each input and the output it would get, on standard output.
int tellPlan(const CommandLine& line, const std::vector<Job>& jobs) {
    bool failing = false;
    for (const Job& job : jobs) {
        if (!job.failure.empty() || !job.format) {
            std::printf("%s -> (cannot be read)\n", displayPath(job.input).c_str());
            failing = true;
            continue;
        }
        const char* note = "";
        if (exists(job.output)) {
            switch (line.overwrite) {
                case CommandLine::Overwrite::Replace:
                    note = " (replaces the file there)";
                    break;
                case CommandLine::Overwrite::Skip:
                    note = " (exists: skipped)";
                    break;
                case CommandLine::Overwrite::Refuse:
                    note = " (exists: fails, --no-clobber)";
                    failing = true;
                    break;
            }
        }
        std::printf("%s -> %s%s\n", displayPath(job.input).c_str(), displayPath(job.output).c_str(),
                    note);
    }
    std::fflush(stdout);
    return failing ? kExitFailure : 0;
}

}  // namespace

int runBatch(const CommandLine& line) {
    std::vector<Job> jobs;
    try {
        jobs = planJobs(line, gatherInputs(line));
    } catch (const CodecError& error) {
        std::fprintf(stderr, "lumivex-cli: %s\n", describe(error).c_str());
        return kExitFailure;
    }
    if (jobs.empty()) {
        std::fprintf(stderr, "lumivex-cli: no picture to process: the inputs hold none\n");
        return kExitFailure;
    }
    if (const std::string reason = clash(jobs); !reason.empty()) {
        std::fprintf(stderr, "lumivex-cli: %s; nothing was done\n", reason.c_str());
        return kExitUsage;
    }
    if (line.dryRun) {
        return tellPlan(line, jobs);
    }
    std::error_code error;
    std::filesystem::create_directories(line.outDir, error);
    if (error) {
        std::fprintf(stderr, "lumivex-cli: cannot create the folder \"%s\". %s\n",
                     displayPath(line.outDir).c_str(), error.message().c_str());
        return kExitFailure;
    }

    Progress progress(jobs.size(), isatty(STDERR_FILENO) == 1);
    // The workers' pictures and results together stay within the bound of one picture; a picture
    // whose share is more runs alone, holding what the first form would.
    MemoryBudget budget(pictureMemoryBound());
    CommitGroup commits(kCommitDelay);
    const bool syncEach = std::getenv(kSyncEachPicture) != nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> succeeded{0};
    std::atomic<std::size_t> failures{0};
    std::atomic<std::size_t> skipped{0};
    const bool verbose = line.verbosity == CommandLine::Verbosity::Verbose;
    std::atomic<bool> interrupted{false};  // what fails from then on is the signal's doing
    const auto reportCommits = [&](const std::vector<CodecError>& errors) {
        for (const CodecError& error : errors) {
            ++failures;
            progress.failedLater(describe(error));
        }
    };
    const auto summary = [&] {
        const std::size_t failed = failures;
        const std::size_t left = skipped;
        const std::size_t done = syncEach ? succeeded.load() : commits.committed();
        std::string written = std::to_string(done) + " of " + std::to_string(jobs.size()) +
                              " pictures written to " + quoted(displayPath(line.outDir));
        if (left != 0) {
            written += ", " + std::to_string(left) + " skipped";
        }
        if (failed != 0) {
            written += ", " + std::to_string(failed) + " failed";
        }
        return written;
    };
    const bool quiet = line.verbosity == CommandLine::Verbosity::Quiet;
    // The pictures under way share the processors, for their commands and their writers: one
    // thread each while there are enough of them, more for the last few.
    std::atomic<std::size_t> finished{0};
    const std::size_t workerCount = std::min<std::size_t>(line.jobs, jobs.size());
    const auto threadsEach = [&]() -> unsigned {
        const std::size_t underWay = std::min(workerCount, jobs.size() - finished);
        return static_cast<unsigned>(
            std::max<std::size_t>(1, availableProcessors() / std::max<std::size_t>(1, underWay)));
    };
    const auto work = [&] {
        std::optional<CommitGroup::Use> use;
        if (!syncEach) {
            use.emplace(commits);
        }
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const Job& job = jobs[i];
            if (line.overwrite == CommandLine::Overwrite::Skip && job.failure.empty() &&
                exists(job.output)) {
                ++skipped;
                ++finished;
                progress.succeeded(verbose ? quoted(displayPath(job.input)) + " skipped: " +
                                                 quoted(displayPath(job.output)) + " exists"
                                           : std::string());
                continue;
            }
            useCommandThreadsOnThisThread(static_cast<int>(threadsEach()));
            std::string failure = existingOutputRefusal(job, line.overwrite);
            if (failure.empty()) {
                failure = process(job, line, budget, threadsEach);
            }
            ++finished;
            if (failure.empty()) {
                ++succeeded;
                progress.succeeded(verbose ? quoted(displayPath(job.input)) + " -> " +
                                                 quoted(displayPath(job.output))
                                           : std::string());
            } else if (!interrupted) {
                ++failures;
                progress.failed(failure);
            }
            reportCommits(commits.commitDue());
        }
        useCommandThreadsOnThisThread(std::nullopt);
    };
    std::optional<InterruptionReport> interruption;
    interruption.emplace([&](int signal) {
        interrupted = true;
        next = jobs.size();  // no picture starts any more
        reportCommits(commits.close());
        progress.finish(
            quiet ? std::string() : summary() + "; interrupted by SIG" + sigabbrev_np(signal),
            true);
    });
    // This thread is one of the workers, so a batch runs even when no thread can be started.
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < workerCount; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    reportCommits(commits.close());
    interruption.reset();

    const bool failed = failures != 0;
    // Silent when every picture was written as asked and nobody watches: a script's log stays
    // empty.
    progress.finish(quiet ? std::string() : summary(), failed || skipped != 0 || verbose);
    return failed ? kExitFailure : 0;
}

}  // namespace lumivex::cli
