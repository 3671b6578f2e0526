/*
 * Writes an output under a hidden temporary name in its own folder and renames it into place once
 * it is whole. Open makes the temporary, the caller fills it through Stream or Path, and Commit
 * renames it; for files, Close brings late write errors out before the rename. Without a
 * successful Commit the destructor deletes the temporary, so a caller may return early at any
 * step. Files and folders share one rename function, which can refuse to replace, but a folder in
 * the way has to be moved aside first.
 */
#include "atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace zamexport {

namespace {

// ".NAME.XXXXXX" beside target: hidden, and never an output's name.
std::string TemporaryPattern(const std::filesystem::path& target)
{
    // Staying in the same folder keeps the later rename within one file system. A bare name such
    // as a.gif has no parent and gives .a.gif.XXXXXX in the current folder.
    const std::filesystem::path folder = target.parent_path();
    std::string name = "." + target.filename().string() + ".XXXXXX";
    return (folder.empty() ? std::filesystem::path(name) : folder / name).string();
}

constexpr std::size_t kStreamBuffer = 1 << 16;

// The process's umask, read without setting it (umask() would change it for
// every thread for a moment).
mode_t ProcessUmask()
{
    // Read once and kept for the whole process. The number is octal text, so 0022 is read as
    // decimal 18; without the line, 022 is used.
    static const mode_t mask = [] {
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            unsigned value = 0;
            bool found = false;
            while (!found && std::fgets(line, sizeof line, status))
                found = std::sscanf(line, "Umask: %o", &value) == 1;
            std::fclose(status);
            if (found)
                return static_cast<mode_t>(value);
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

}  // namespace

std::string ExportErrnoMessage(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

int ExportRename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace)
{
    if (replace)
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // The check and the rename are one step in the kernel, so an output made meanwhile by another
    // process is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without no-replace renames: a link fails when to exists.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

AtomicFile::~AtomicFile()
{
    if (m_stream)
        std::fclose(m_stream);
    if (!m_temporary.empty() && !m_committed)
        ::unlink(m_temporary.c_str());
}

bool AtomicFile::Open(const std::filesystem::path& target, std::string& error)
{
    m_target = target;
    std::string pattern = TemporaryPattern(target);
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = ExportErrnoMessage("cannot create a file in",
                                   target.parent_path().empty() ? "." : target.parent_path(), errno);
        return false;
    }
    // mkstemp makes it 0600; outputs get the usual permissions.
    ::fchmod(fd, 0666 & ~ProcessUmask());
    // Set before fdopen, so that the destructor deletes the file if that fails.
    m_temporary = pattern;
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        error = ExportErrnoMessage("cannot write", target, errno);
        ::close(fd);
        return false;
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, kStreamBuffer);
    return true;
}

std::string AtomicFile::Close(int writeErrno)
{
    if (!m_stream)
        return {};
    // The flag has to be read before fclose frees the stream, and errno before another call
    // changes it.
    const bool failedBefore = std::ferror(m_stream) != 0;
    const int closed = std::fclose(m_stream);
    const int closeErrno = errno;
    m_stream = nullptr;
    if (!failedBefore && closed == 0)
        return {};
    // A failing fclose has the latest errno; otherwise the caller's is used, so ENOSPC passed in
    // gives the text for a full disk. EIO covers a failed write whose cause was not kept.
    const int cause = closed != 0 ? closeErrno : writeErrno != 0 ? writeErrno : EIO;
    return ExportErrnoMessage("cannot write", m_target, cause);
}

CommitResult AtomicFile::Commit(bool replace, std::string& error)
{
    // Flushing comes before the rename, or a full disk could leave a cut-off file under the final
    // name.
    if (std::string failure = Close(); !failure.empty()) {
        error = failure;
        return CommitResult::Failed;
    }
    const int renamed = ExportRename(m_temporary, m_target, replace);
    if (renamed == EEXIST)
        return CommitResult::Exists;
    if (renamed != 0) {
        error = ExportErrnoMessage("cannot write", m_target, renamed);
        return CommitResult::Failed;
    }
    m_committed = true;
    return CommitResult::Done;
}

AtomicFolder::~AtomicFolder()
{
    if (!m_temporary.empty() && !m_committed) {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporary, ignored);
    }
}

bool AtomicFolder::Open(const std::filesystem::path& target, std::string& error)
{
    m_target = target;
    std::string pattern = TemporaryPattern(target);
    if (!::mkdtemp(pattern.data())) {
        error = ExportErrnoMessage("cannot create a folder in",
                                   target.parent_path().empty() ? "." : target.parent_path(), errno);
        return false;
    }
    ::chmod(pattern.c_str(), 0777 & ~ProcessUmask());
    m_temporary = pattern;
    return true;
}

CommitResult AtomicFolder::Commit(bool replace, std::string& error)
{
    // Tried without replacing even when replace is set: a free name needs no more than this.
    int renamed = ExportRename(m_temporary, m_target, false);
    if (renamed == EEXIST || renamed == ENOTEMPTY) {
        if (!replace)
            return CommitResult::Exists;
        // A folder is not renamed over a full one: move the old one aside first.
        std::string aside = TemporaryPattern(m_target);
        if (!::mkdtemp(aside.data())) {
            error = ExportErrnoMessage("cannot replace", m_target, errno);
            return CommitResult::Failed;
        }
        // The fresh folder gives a free name on the same file system; for an output called frames,
        // the old one may go to .frames.Ab12Cd/old.
        const std::filesystem::path old = std::filesystem::path(aside) / "old";
        renamed = ExportRename(m_target, old, false);
        if (renamed == 0) {
            renamed = ExportRename(m_temporary, m_target, false);
            if (renamed != 0)
                ExportRename(old, m_target, false);  // keep the old output rather than none
        }
        std::error_code ignored;
        std::filesystem::remove_all(aside, ignored);
    }
    if (renamed != 0) {
        error = ExportErrnoMessage("cannot write", m_target, renamed);
        return CommitResult::Failed;
    }
    m_committed = true;
    return CommitResult::Done;
}

}  // namespace zamexport
