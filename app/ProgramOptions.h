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
    // Arguments that look like options but are none of ours; named on standard error and
    // otherwise ignored, as every argument the program does not know always was.
    std::vector<std::string> unknown;
};

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

// A tool window that --window can show.
struct ToolWindowName {
    const char* name;
    const char* summary;
};

std::string HelpText(const std::string& programName, const std::vector<ToolWindowName>& windows);
std::string VersionText();

}  // namespace tavlesrv
