/*
 * Opens static files strictly below a held directory descriptor and sorts each result into opened,
 * failed, refused for a link, or private. Open first takes a snapshot of the root descriptor and
 * the data folder's identity under a lock through Prepare. It then either has openat2 keep name
 * resolution beneath the root, or walks the path one component at a time without following links.
 * A kernel found without openat2 is remembered for the whole process, so later calls go straight
 * to the walk. An opened descriptor is finally compared by device and inode with the program's own
 * files, whose identities are cached briefly.
 */
#include "server/StaticRoot.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "server/ServedFiles.h"

namespace tavlesrv {

namespace {

// O_NONBLOCK keeps the open of a FIFO from blocking the thread, and O_NOCTTY keeps a terminal from
// becoming the process's controlling terminal.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Whether this kernel has openat2; learnt from the first call.
std::atomic<bool> g_noOpenat2{false};

// Gives an empty string when realpath fails, and Prepare reads that as "data inside root", which
// forces the safer walk.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

StaticRoot::Result Failure(int error) {
    StaticRoot::Result result;
    // A link out of the root (openat2), or any link met in the walk.
    result.outcome = error == EXDEV || error == ELOOP ? StaticRoot::Outcome::LinkRefused
                                                      : StaticRoot::Outcome::Failed;
    result.error = error;
    return result;
}

}  // namespace

// The data prefix is whatever of dataRoot follows its folder, so the walk can refuse names in that
// folder that begin with it.
StaticRoot::StaticRoot(std::string httpRoot, std::string dataRoot)
    : m_folder(std::move(httpRoot)),
      m_dataFolder(FolderOfRoot(dataRoot)),
      m_dataPrefix(dataRoot.substr(m_dataFolder.size())) {}

bool StaticRoot::Prepare(Snapshot& snapshot) {
    std::lock_guard lock(m_mutex);
    // The root descriptor is opened lazily; a failed open returns false and is tried again on the
    // next call.
    if (!m_root.valid()) {
        if (m_folder.empty()) return false;
        m_root.reset(::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!m_root.valid()) return false;
    }
    // Until the data folder exists nothing is in it; asked again while it does not.
    struct stat data {};
    // A failed stat leaves known false, so the identity and the inside test are retried on a later
    // request.
    if (!m_data.known && !m_dataFolder.empty() && ::stat(m_dataFolder.c_str(), &data) == 0) {
        m_data = {data.st_dev, data.st_ino, true};
        const std::string realRoot = RealPath(m_folder);
        const std::string realData = RealPath(m_dataFolder);
        // The trailing "/" prevents false matches. With root "/srv/www", the data folder
        // "/srv/www/data" counts as inside, but "/srv/wwwdata" does not.
        m_dataInside = realRoot.empty() || realData.empty() || realData == realRoot ||
                       realData.starts_with(realRoot == "/" ? realRoot : realRoot + "/");
    }
    snapshot = {m_root.get(), m_data, m_dataInside};
    return true;
}

StaticRoot::Result StaticRoot::Open(const std::string& document,
                                    const PrivateFileNames& privateFiles) {
    Snapshot snapshot;
    if (!Prepare(snapshot)) return Failure(ENOENT);
    // The walk is used when forced, when the data folder lies under the root (openat2 alone would
    // not refuse its names), or when openat2 is known to be missing.
    const bool walk = m_alwaysWalk || snapshot.dataInside || g_noOpenat2.load();
    Result result = walk ? Walk(snapshot, document) : OpenBeneath(snapshot, document);
    // On the first call that finds openat2 missing, the same request falls back to the walk.
    if (result.outcome == Outcome::Failed && result.error == ENOSYS)
        result = Walk(snapshot, document);
    if (result.outcome != Outcome::Opened) return result;
    // Status comes from the descriptor, so it describes the file actually opened rather than
    // whatever the name points to now.
    if (::fstat(result.file.get(), &result.status) != 0) return Failure(errno);
    if (IsPrivate(result.status, privateFiles)) {
        result.file.reset();
        result.outcome = Outcome::Private;
    }
    return result;
}

bool StaticRoot::IsPrivate(const struct stat& opened, const PrivateFileNames& privateFiles) {
    // Change times have coarse steps and the wall clock may be set: a margin of seconds.
    constexpr std::time_t kChangeMargin = 2;
    constexpr auto kRecheck = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_privateMutex);
    // The cache is reused only within a second of the last lookup, and only for files changed well
    // before it. With the last check at wall time 1000, a ctime of 997 gives 999 < 1000 and the
    // cache is reused; a ctime of 998 gives 1000, which forces a fresh lookup.
    const bool known = now - m_privateCheckedSteady < kRecheck &&
                       opened.st_ctim.tv_sec + kChangeMargin < m_privateCheckedAt;
    if (!known) {
        m_privateIdentities.clear();
        m_privateCheckedAt = std::time(nullptr);
        m_privateCheckedSteady = now;
        // A null function yields no names, so nothing counts as private.
        for (const std::string& file : privateFiles ? privateFiles() : std::vector<std::string>{}) {
            struct stat own {};
            if (!file.empty() && ::stat(file.c_str(), &own) == 0)
                m_privateIdentities.push_back({own.st_dev, own.st_ino, true});
        }
    }
    for (const Identity& own : m_privateIdentities)
        if (own.device == opened.st_dev && own.inode == opened.st_ino) return true;
    return false;
}

StaticRoot::Result StaticRoot::OpenBeneath(const Snapshot& snapshot, const std::string& relative) {
    open_how how{};
    how.flags = kFileFlags;
    // Any resolution that would leave the root fails with EXDEV; /proc-style magic links are
    // refused too.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // Only EAGAIN is retried, and after three attempts it is returned as a failure.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long fd = ::syscall(SYS_openat2, snapshot.root, relative.c_str(), &how, sizeof how);
        if (fd >= 0) {
            Result result;
            result.outcome = Outcome::Opened;
            result.file.reset(static_cast<int>(fd));
            return result;
        }
        if (errno == ENOSYS) {
            g_noOpenat2 = true;
            return Failure(ENOSYS);
        }
        // The kernel could not rule out a race with a rename: once more.
        if (errno != EAGAIN) return Failure(errno);
    }
    return Failure(EAGAIN);
}

StaticRoot::Result StaticRoot::Walk(const Snapshot& snapshot, const std::string& relative) const {
    // A fresh descriptor of the root lets the loop replace folder without touching the shared root
    // descriptor.
    UniqueFd folder(::openat(snapshot.root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return Failure(errno);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = relative.find('/', start);
        const bool last = end == std::string::npos;
        if (last) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        // Empty and "." components are skipped, as in "a//b" or "./a". A trailing one, as in
        // "docs/" or an empty document, names a folder, so EISDIR.
        if (name.empty() || name == ".") {
            if (!last) continue;
            return Failure(EISDIR);
        }
        if (name == "..") return Failure(EXDEV);  // as openat2 says for a way out
        // Each folder on the way is judged as it is entered: the data root's folder, and
        // in it the names that begin with the data root's last part, are never served.
        struct stat here {};
        const Identity& data = snapshot.data;
        if (data.known && ::fstat(folder.get(), &here) == 0 && here.st_dev == data.device &&
            here.st_ino == data.inode && name.starts_with(m_dataPrefix)) {
            Result result;
            result.outcome = Outcome::Private;
            return result;
        }
        const int flags =
            last ? kFileFlags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        UniqueFd next(::openat(folder.get(), name.c_str(), flags));
        if (!next.valid()) {
            // O_PATH | O_NOFOLLOW opens a link itself; O_DIRECTORY then says ENOTDIR.
            const int error = errno;
            // ENOTDIR can also mean a plain file in mid-path; only a confirmed symlink becomes
            // ELOOP.
            if (error == ENOTDIR && !last) {
                struct stat link {};
                if (::fstatat(folder.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(link.st_mode))
                    return Failure(ELOOP);
            }
            return Failure(error);
        }
        if (last) {
            Result result;
            result.outcome = Outcome::Opened;
            result.file = std::move(next);
            return result;
        }
        folder = std::move(next);
    }
}

}  // namespace tavlesrv
