/*
 * Turns the stored root folders into the ones a running server uses, builds the head shared by
 * every page, and writes the one stylesheet. The stylesheet folder and the resolved data root
 * follow the same rule: the data root when it is an existing folder, else the registry's "tmp"
 * folder. Stylesheet writes its file lazily. StylesheetPath checks an atomic flag and, while it is
 * unset, rewrites the file through PageFile, setting the flag only after Publish returns.
 */
#include "server/PageFrame.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "server/HtmlText.h"
#include "server/PageFile.h"

namespace tavlesrv {

namespace {

// Same choice as ResolvePageRoots, made once when the Stylesheet is built, so a data root that
// appears later is not picked up by that instance.
std::string ChooseStylesheetFolder(const PageRoots& roots, FolderRegistry& folders) {
    // The error_code overload makes an unreadable path count as "not a folder" instead of
    // throwing.
    std::error_code ignored;
    if (!roots.DataRoot.empty() && std::filesystem::is_directory(roots.DataRoot, ignored))
        return roots.DataRoot;
    return folders.FolderPath("tmp");
}

// Each element becomes one line of the file, because WriteLine ends it with CR LF. Adjacent string
// literals join into one element, so a rule split over two source lines is still one file line.
constexpr std::string_view kStylesheetLines[] = {
    "body { font-family: Verdana, Helvetica, sans-serif; font-size:100%; line-height:1.125em; }",
    "p { float: none; font-size: 1em; clear: both; }",
    "a:link { text-decoration: none; color: black;} a:visited { text-decoration: none; color: "
    "gray;} ",
    "img.fullimage { height: 100%; float: left; padding: 0.3em; }\r",
    "div.doclist { padding-top: 0.3em; padding-bottom: 0.3em; padding-left: 1em; padding-right: "
    "1em;}",
    "div.doclistheader { left: 0; top: 0; padding: 1em; color:white; background: DarkSlateGray ; "
    "font-size: 1.5em;}",
    "form { padding:1em; } input { font-size: 1em;}",
    "div.productcode { float: left; padding: 0.2em; vertical-align: middle; font-size: 0.8em; "
    "background: inherit; }",
    "div.producttext { float: left; padding: 0.2em; background: inherit; }",
    "div.productcount { float: right; padding: 0.2em; font-size: 0.8em; background: inherit; }",
    "div.productprice { float: right; font-size: 0.9em; width: 8em; text-align: right; }",
    "div.productline { float: none; clear: both; font-size: 0.9em; border-bottom: 1px solid "
    "DarkSlateGray; }",
    "div.leftdiv { float: left; padding: 0.2em; }\r",
    "div.button { float: left; padding: 0.5em; text-align: center; font-Size: 1em; }\r",
    "div.album { float: left; padding: 0.5em; text-align: center; font-Size: 0.8em; }\r",
    "div.header { line-heigt: 1.2em; font-size: 1.3em; color: white; background: DarkSlateGray; "
    "float: none; padding: 1em; height: 3em; clear: both; }\r",
    "img.productpicture { float=bottom }\r",
};

}  // namespace

PageRoots ReadPageRoots(const SettingsStore& store) {
    return {store.GetSetting("Doc_DATA_Server_root_folder"),
            store.GetSetting("Doc_HTTP_Server_root_folder")};
}

PageRoots ResolvePageRoots(PageRoots roots, FolderRegistry& folders) {
    std::error_code ignored;
    if (!roots.DataRoot.empty() && std::filesystem::is_directory(roots.DataRoot, ignored))
        return roots;
    // The default path is read before FolderPath is asked, so its state before this call can be
    // compared afterwards.
    const std::string fallback = folders.DefaultFor("tmp").path;
    const bool existed = std::filesystem::is_directory(fallback, ignored);
    // The chmod below applies only when the default was not a folder before this call and
    // FolderPath gave exactly that path. A folder that already existed, or a different configured
    // path, keeps its mode.
    roots.DataRoot = folders.FolderPath("tmp");
    // Made here for pages and copies that may carry secrets: only the server's user looks in.
    if (!existed && roots.DataRoot == fallback) ::chmod(fallback.c_str(), 0700);
    return roots;
}

std::string PageHead(std::string_view title) {
    std::string head =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
        "\"http://www.w3.org/TR/html4/loose.dtd\">\r"
        "\r"
        "<html lang=\"no\">\r"
        "<head>\r"
        "<title>";
    // Escaped so that a title holding "<" or "&" cannot end the title element early.
    head += HtmlEscape(title);
    head +=
        "</title>\r"
        "<link rel=\"stylesheet\" href=\"tavlesrv.css\" type=\"text/css\" media=\"screen\">\r"
        "<link rel=\"shortcut icon\" href=\"/netbar.png\"><meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=utf-8\">\r"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, "
        "maximum-scale=1\" />\r"
        "</head>\r"
        "<body>";
    return head;
}

// m_folder is declared before m_file, so it is set first. The file name is appended without a
// separator: "/srv/data/" gives "/srv/data/tavlesrv.css".
Stylesheet::Stylesheet(const PageRoots& roots, FolderRegistry& folders,
                       TextFileFailureHandler onFailure)
    : m_folder(ChooseStylesheetFolder(roots, folders)),
      m_file(m_folder + "tavlesrv.css"),
      m_onFailure(std::move(onFailure)) {}

std::string Stylesheet::StylesheetPath() {
    // Two requests that both see false both write. Each uses its own PageFile, and the later
    // rename puts the same content in place.
    if (!m_written.load()) WriteStylesheet();
    return m_file;
}

void Stylesheet::WriteStylesheet() {
    // Cleared first, so Written reports false while a rewrite is under way and stays false if
    // Publish throws.
    m_written.store(false);
    // Through a page file, so two first requests writing at once never interleave.
    PageFile file(m_file, m_onFailure);
    for (std::string_view line : kStylesheetLines) file.WriteLine(line);
    file.Publish();  // throws on failure: the next request tries again
    // Reached only when Publish returned without throwing.
    m_written.store(true);
}

}  // namespace tavlesrv
