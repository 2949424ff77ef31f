#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace tavlesrv {

// The HTTP root, held open for the server's life: a static file is opened once, below the
// root's descriptor and never through a link that leads out of it, and then judged by the
// descriptor itself, so no name swapped between a check and the open can send another file.
class StaticRoot {
public:
    // httpRoot: the folder static files come from ("/" at its end or not); dataRoot: the
    // root of what the server writes (a name without "/" at its end is a name prefix in its
    // folder), never served.
    StaticRoot(std::string httpRoot, std::string dataRoot);

    enum class Outcome {
        Opened,       // file: a descriptor to send (any kind; the sender takes regular files)
        Failed,       // error: the open's errno (missing file, no access, ...)
        LinkRefused,  // a link that leads out of the root (or any link, where links are not
                      // followed at all)
        Private,      // one of the program's own files, or inside the data root
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        int error = 0;
        UniqueFd file;
        struct stat status {};  // the opened file's, when Opened
    };

    // The program's own files (settings, certificate, log), asked for only when they are
    // looked up again, not for every request.
    using PrivateFileNames = std::function<std::vector<std::string>()>;

    // Opens document, a relative path already free of ".." segments, backslashes and
    // control characters. The private files are compared by device and inode, so a hard
    // link or another name of them is refused too.
    Result Open(const std::string& document, const PrivateFileNames& privateFiles);

    // Without openat2 (kernels before 5.6), or when the data root lies inside the HTTP
    // root, the path is walked one component at a time without following any link. Tests
    // force the walk with this.
    void SetAlwaysWalk(bool walk) { m_alwaysWalk = walk; }

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool known = false;
    };
    // What one open needs, taken under the lock: the root's descriptor (opened once) and
    // the data folder's identity (found once it exists).
    struct Snapshot {
        int root = -1;
        Identity data;
        bool dataInside = false;
    };
    bool Prepare(Snapshot& snapshot);
    bool IsPrivate(const struct stat& opened, const PrivateFileNames& privateFiles);
    static Result OpenBeneath(const Snapshot& snapshot, const std::string& relative);
    Result Walk(const Snapshot& snapshot, const std::string& relative) const;

    const std::string m_folder;  // the HTTP root
    const std::string m_dataFolder;
    const std::string m_dataPrefix;
    std::mutex m_mutex;
    UniqueFd m_root;
    Identity m_data;
    bool m_dataInside = false;  // the data folder is the root or below it
    bool m_alwaysWalk = false;

    // The private files' identities, looked up by name again when the opened file itself
    // changed lately (a link or rename may have made it one of them) and at least every
    // second; not for every request.
    std::mutex m_privateMutex;
    std::vector<Identity> m_privateIdentities;
    std::time_t m_privateCheckedAt = 0;  // wall clock, as file change times are
    std::chrono::steady_clock::time_point m_privateCheckedSteady;
};

}  // namespace tavlesrv
