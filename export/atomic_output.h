// Outputs that appear complete or not at all: written under a temporary name
// in the folder of the output and renamed over it when complete. An
// interrupted run leaves at most a hidden temporary file, never a truncated
// file under an output's name.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zamexport {

enum class CommitResult { Done, Exists, Failed };

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // removes the temporary file unless committed

    // Creates the temporary file beside target; false with error set.
    bool Open(const std::filesystem::path& target, std::string& error);
    std::FILE* Stream() const { return m_stream; }
    // Closes the file; every write error shows here at the latest ("" when
    // there was none). writeErrno: the errno of a write already seen to fail.
    std::string Close(int writeErrno = 0);
    // Closes the file and renames it to the target; without replace an
    // existing target is kept.
    CommitResult Commit(bool replace, std::string& error);

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::FILE* m_stream = nullptr;
    bool m_committed = false;
};

class AtomicFolder {
public:
    AtomicFolder() = default;
    AtomicFolder(const AtomicFolder&) = delete;
    AtomicFolder& operator=(const AtomicFolder&) = delete;
    ~AtomicFolder();  // removes the temporary folder unless committed

    bool Open(const std::filesystem::path& target, std::string& error);
    const std::filesystem::path& Path() const { return m_temporary; }
    CommitResult Commit(bool replace, std::string& error);

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    bool m_committed = false;
};

// "cannot write PATH: REASON" from errno.
std::string ExportErrnoMessage(const char* what, const std::filesystem::path& path, int error);

// Renames from to to; without replace fails with EEXIST when to exists.
// Returns 0 or the errno.
int ExportRename(const std::filesystem::path& from, const std::filesystem::path& to,
                 bool replace);

}  // namespace zamexport
