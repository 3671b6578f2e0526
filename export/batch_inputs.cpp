// Turning the command line's files and folders into jobs: the walk through
// folders, which files are animations, and where each output goes.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <zamdecoder/zamdecoder.h>
#include <zamexport/batch.h>

namespace zamexport {

namespace {

namespace fs = std::filesystem;

// Enough of a file's start for zam_detect.
constexpr std::size_t kSignatureBytes = 16;

// Adds the jobs of one input folder after another to jobs, which belongs to the caller.
struct FolderWalk {
    Format format;
    fs::path outputFolder;
    std::vector<BatchJob>& jobs;
    std::set<std::pair<dev_t, ino_t>> onTheWay;  // the folders being walked, against link loops

    // relative is the path below the input folder, empty at its top, so outputs repeat the tree:
    // in/a/b.x gives a/b.gif in the output folder, without the in.
    void Walk(const fs::path& folder, const fs::path& relative)
    {
        struct stat info;
        // A link back to a folder further up has the same device and inode, so the insert fails
        // and the walk turns back.
        if (::stat(folder.c_str(), &info) != 0 || !onTheWay.insert({info.st_dev, info.st_ino}).second)
            return;
        std::vector<fs::path> entries;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        // A directory lists its entries in no set order; sorting gives the jobs the same order in
        // each run.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries) {
            std::error_code statusError;
            const fs::file_status status = fs::status(entry, statusError);  // through links
            if (statusError)
                continue;
            const fs::path name = relative / entry.filename();
            // Files are opened only after they prove regular, since opening a pipe could block.
            // What is no animation is left out without a word.
            if (fs::is_directory(status))
                Walk(entry, name);
            else if (fs::is_regular_file(status) && ExportIsAnimationFile(entry))
                jobs.push_back({entry, outputFolder / ExportOutputPath(name, format), {}});
        }
        // Only folders on the current path are barred; a folder met again through a link elsewhere
        // is walked again.
        onTheWay.erase({info.st_dev, info.st_ino});
    }
};

}  // namespace

bool ExportIsAnimationFile(const fs::path& file)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    std::uint8_t start[kSignatureBytes];
    const std::size_t size = std::fread(start, 1, sizeof start, in);
    std::fclose(in);
    return zam_detect(start, size) != ZAM_KIND_NONE;
}

std::vector<BatchJob> ExportPlanBatch(const std::vector<fs::path>& inputs, const fs::path& outputFolder,
                                      Format format)
{
    std::vector<BatchJob> jobs;
    FolderWalk walk{format, outputFolder, jobs, {}};
    for (const fs::path& input : inputs) {
        if (input == "-") {
            jobs.push_back({input, outputFolder / ExportOutputPath("stdin", format), {}});
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(input, error);
        if (fs::is_directory(status)) {
            walk.Walk(input, {});
            continue;
        }
        // The contents of a named file are not tested here, unlike those of one found in a folder.
        // Only its last name is kept, so x/a.x and y/a.x both want a.gif.
        BatchJob job{input, outputFolder / ExportOutputPath(input.filename(), format), {}};
        if (!fs::exists(status))
            job.problem = "no such file or folder";
        else if (!fs::is_regular_file(status))
            job.problem = "not a regular file";
        jobs.push_back(std::move(job));
    }

    // Inputs that would write the same output fail, all of them.
    std::map<fs::path, std::vector<std::size_t>> byOutput;
    // Jobs that already have a problem write nothing and so cannot clash. The normal form makes
    // out/./a.gif and out/a.gif one key.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].problem.empty())
            byOutput[jobs[i].output.lexically_normal()].push_back(i);
    // One file named twice clashes with itself too.
    for (const auto& [output, users] : byOutput) {
        if (users.size() < 2)
            continue;
        for (std::size_t i : users) {
            std::string others;
            for (std::size_t j : users)
                if (j != i)
                    others += (others.empty() ? "" : ", ") + jobs[j].input.string();
            jobs[i].problem = "same output " + output.string() + " as " + others;
        }
    }
    return jobs;
}

}  // namespace zamexport
