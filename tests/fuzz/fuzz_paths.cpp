// The safe file name and the static path check: no result may lead outside the root. The
// root is a small tree made once, with links that lead in and out of it and a sibling folder
// whose name starts like the root's.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/TextCodec.h"
#include "server/Dispatcher.h"
#include "server/SafeFileName.h"
#include "server/StaticRoot.h"
#include "tests/fuzz/FuzzCheck.h"

namespace fs = std::filesystem;
using namespace tavlesrv;
using tavlesrv::fuzz::IsValidUtf8;

namespace {

// A scratch tree in a fresh temporary folder: the root www/ with two levels below it, a sibling
// www2/ whose name extends the root's, and outside/. The root holds links that stay inside (in),
// climb out by one or two levels (out, sub/up), point at a file outside (secret-link.txt) and
// point at the file system's top (top).
struct Tree {
    std::string base;  // holds www/, www2/ and outside/
    std::string root;  // base + "/www/"
    // The root with its links resolved; it is compared with what readlink reports for an opened
    // descriptor, which is resolved in the same way.
    std::string realRoot;

    Tree() {
        std::string pattern = (fs::temp_directory_path() / "tavlesrv-fuzz-paths.XXXXXX").string();
        // mkdtemp fills in the X's in place, so the pattern string itself becomes the folder's
        // name. A failure aborts the run rather than leaving the tree half made.
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        base = pattern;
        root = base + "/www/";
        fs::create_directories(root + "sub/deeper");
        fs::create_directories(base + "/www2");
        fs::create_directories(base + "/outside");
        for (const char* file : {"www/index.html", "www/sub/a.txt", "www/sub/deeper/b.txt",
                                 "www2/secret.txt", "outside/secret.txt"})
            std::ofstream(base + "/" + file) << "x";
        // Link targets are relative to the link's own folder: "in" leads to www/sub, "out" to
        // base/outside, and "sub/up" climbs two levels to the same place.
        fs::create_directory_symlink("sub", root + "in");
        fs::create_directory_symlink("../outside", root + "out");
        fs::create_directory_symlink("../../outside", root + "sub/up");
        fs::create_symlink("../outside/secret.txt", root + "secret-link.txt");
        fs::create_directory_symlink("/", root + "top");
        realRoot = fs::canonical(root).string();
    }
    ~Tree() {
        // The error_code overload keeps cleanup at process exit from throwing.
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

const Tree& TheTree() {
    // Built on the first call and kept for the whole process, so the tree is made once and not for
    // every input.
    static const Tree tree;
    return tree;
}

bool Inside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

// Accepts only ASCII letters, digits, '-', '.', '_' and two-byte sequences whose lead is 0xC3 and
// whose second byte is one of six listed ones. Anything else, including a truncated pair at the
// end, fails.
bool IsAllowedName(std::string_view name) {
    std::size_t pos = 0;
    while (pos < name.size()) {
        const auto c = static_cast<unsigned char>(name[pos]);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '-' || c == '.' || c == '_') {
            ++pos;
        } else if (c == 0xC3 && pos + 1 < name.size() &&
                   std::string_view("\x85\x86\x98\xA5\xA6\xB8").find(name[pos + 1]) != std::string_view::npos) {
            pos += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Characters as the name counts them: a byte that is not UTF-8 is one.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        char32_t ignored = 0;
        const std::size_t length = DecodeUtf8Sequence(text, pos, ignored);
        // A byte the decoder rejects (length 0) counts as one character, and stepping past it by
        // one keeps the loop moving.
        pos += length == 0 ? 1 : length;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string name = SafeFileName(input);
    FUZZ_CHECK(IsValidUtf8(name) && IsAllowedName(name));
    // SafeFileName replaces characters one for one, so it neither drops nor adds any, even for
    // bytes that are not UTF-8.
    FUZZ_CHECK(CharacterCount(name) == CharacterCount(input));
    FUZZ_CHECK(name != "." && name != "..");
    if (!name.empty()) {
        // Joined under a fixed folder and normalised, the name must stay a direct child: no "/"
        // inside it and no ".." climbing.
        const fs::path joined = (fs::path("/root/folder") / name).lexically_normal();
        FUZZ_CHECK(joined.parent_path() == "/root/folder");
    }

    const Tree& tree = TheTree();
    // The root as a working configuration stores it, and without its final "/"; whatever
    // opens must be a file below the root.
    for (const std::string& root : {tree.root, tree.root.substr(0, tree.root.size() - 1)}) {
        if (!IsSafeStaticPath(root, input)) continue;
        const std::string full = root + input;
        // A NUL would cut the path short once it reaches the operating system.
        FUZZ_CHECK(full.find('\0') == std::string::npos);
        // The lexical check is made only for the root with its "/". The "root + input" join for
        // the form without it is left to Open.
        if (root == tree.root)
            FUZZ_CHECK(Inside(fs::path(full).lexically_normal().string(), tree.root.substr(0, tree.root.size() - 1)) ||
                       fs::path(full).lexically_normal().string() == tree.root);
        // Both lookup modes must hold the same rule.
        for (const bool walk : {false, true}) {
            StaticRoot staticRoot(root, tree.base + "/data/");
            staticRoot.SetAlwaysWalk(walk);
            const StaticRoot::Result opened = staticRoot.Open(input, {});
            if (opened.outcome != StaticRoot::Outcome::Opened) continue;
            char resolved[PATH_MAX];
            const std::string link = "/proc/self/fd/" + std::to_string(opened.file.get());
            // readlink writes no terminating NUL, so only length bytes are used. The /proc entry
            // names the file actually opened, after every link, so a link that escapes the root
            // shows up here.
            const ssize_t length = ::readlink(link.c_str(), resolved, sizeof resolved - 1);
            FUZZ_CHECK(length > 0);
            FUZZ_CHECK(Inside(std::string(resolved, static_cast<std::size_t>(length)),
                              tree.realRoot));
        }
    }
    return 0;
}
