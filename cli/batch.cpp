#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/picture_files.h"
#include "cli/progress.h"
#include "codec/codec_error.h"
#include "codec/file_extension.h"
#include "core/bands.h"

namespace lumivex::cli {

namespace {

struct Job {
    std::string input;
    std::optional<PictureFormat> format;  // none: the input's extension names no format
    std::string output;
};

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// DIR/<stem>.<ext> for every input, in --format or the input's own.
std::vector<Job> planJobs(const CommandLine& line) {
    std::vector<Job> jobs;
    for (const std::string& input : line.inputs) {
        Job job{input, line.batchFormat ? line.batchFormat : readFormatForName(input), {}};
        if (job.format) {
            const std::string name = std::filesystem::path(input).filename().string();
            std::string stem = name.substr(0, name.size() - fileExtension(name).size());
            if (stem.empty()) {
                stem = name;
            }
            job.output = (std::filesystem::path(line.outDir) /
                          (stem + "." + std::string(formatName(*job.format))))
                             .string();
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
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
    std::map<std::string, const Job*> byOutput;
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
            return quoted(at->second->input) + " and " + quoted(job.input) +
                   " would both be written to " + quoted(job.output);
        }
        const auto identity = fileIdentity(job.output);
        if (identity && inputs.count(*identity) != 0) {
            return quoted(job.output) + ", the output of " + quoted(job.input) +
                   ", would replace an input";
        }
    }
    return {};
}

// Reads, processes and writes one input; the failure's line, or "".
std::string process(const Job& job, const std::vector<Step>& steps) {
    try {
        Image image = readInput(job.input);
        if (!job.format) {
            throw std::logic_error("no format");  // openPicture has refused the name already
        }
        image = runSteps(std::move(image), steps);
        writeOutput(image, job.output, *job.format);
        return {};
    } catch (const CodecError& error) {
        return describe(error);
    } catch (const std::bad_alloc&) {
        return quoted(displayPath(job.input)) + ": out of memory";
    } catch (const std::exception& error) {
        return quoted(displayPath(job.input)) + ": " + error.what();
    }
}

}  // namespace

int runBatch(const CommandLine& line) {
    const std::vector<Job> jobs = planJobs(line);
    if (const std::string reason = clash(jobs); !reason.empty()) {
        std::fprintf(stderr, "lumivex-cli: %s; nothing was done\n", reason.c_str());
        return kExitUsage;
    }
    std::error_code error;
    std::filesystem::create_directories(line.outDir, error);
    if (error) {
        std::fprintf(stderr, "lumivex-cli: cannot create the folder \"%s\". %s\n",
                     displayPath(line.outDir).c_str(), error.message().c_str());
        return kExitFailure;
    }

    Progress progress(jobs.size(), isatty(STDERR_FILENO) == 1);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failures{0};
    std::atomic<std::size_t> finished{0};
    const std::size_t workerCount = std::min<std::size_t>(line.jobs, jobs.size());
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            // The pictures under way share the processors: one thread each while there are
            // enough of them, more for the last few.
            const std::size_t underWay = std::min(workerCount, jobs.size() - finished);
            useCommandThreadsOnThisThread(static_cast<int>(std::max<std::size_t>(
                1, availableProcessors() / std::max<std::size_t>(1, underWay))));
            const std::string failure = process(jobs[i], line.steps);
            ++finished;
            if (failure.empty()) {
                progress.succeeded();
            } else {
                ++failures;
                progress.failed(failure);
            }
        }
        useCommandThreadsOnThisThread(std::nullopt);
    };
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

    const std::size_t failed = failures;
    const std::string written = std::to_string(jobs.size() - failed) + " of " +
                                std::to_string(jobs.size()) + " pictures written to " +
                                quoted(displayPath(line.outDir));
    progress.finish(failed == 0 ? written : written + ", " + std::to_string(failed) + " failed",
                    failed != 0);
    return failed == 0 ? 0 : kExitFailure;
}

}  // namespace lumivex::cli
