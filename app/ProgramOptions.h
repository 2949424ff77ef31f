#pragma once

#include <string>
#include <vector>

namespace tavlesrv {

// The options this program reads itself, beside those the start-up configuration and the
// carried tool windows read (those are passed on untouched).
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool check = false;
    // --make-certificates [NAME_OR_ADDRESS ...]: the CA and the server's certificate.
    bool makeCertificates = false;
    std::vector<std::string> certificateNames;
    // --client-certificate NAME: one phone's or tablet's certificate.
    std::string clientCertificate;
    bool clientCertificateGiven = false;
    // --force: the certificate options replace files (the old ones are kept aside).
    bool force = false;
    // --window NAME: that tool window instead of the server window's normal start.
    std::string windowName;
    bool windowGiven = false;
    // The argument after the name when it is no option (--window editor FILE).
    std::string windowArgument;
    // The arguments that are no option and no option's value, in order (file names).
    std::vector<std::string> plainArguments;
    // Arguments that look like options but are none of ours; named on standard error and
    // otherwise ignored, as every argument the program does not know always was.
    std::vector<std::string> unknown;
};

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

// The program started under a name holding "tekvind" (a link or a copy, letter case ignored)
// is the text editor: --window editor with the first plain argument as its file, unless
// --window names another window.
void ApplyEditorProgramName(ProgramOptions& options, const std::string& argv0);

// A tool window that --window can show.
struct ToolWindowName {
    const char* name;
    const char* summary;
};

std::string HelpText(const std::string& programName, const std::vector<ToolWindowName>& windows);
std::string VersionText();

}  // namespace tavlesrv
