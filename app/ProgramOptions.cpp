/*
 * Turns the command line into a ProgramOptions record and builds the help and version texts.
 * ParseProgramOptions walks the arguments once. It consumes the value after each option of the
 * with-value list and sorts the rest into flags, certificate names, plain arguments and unknown
 * options. ApplyEditorProgramName reads the plain arguments that parse collected, so it must run
 * after it.
 */
#include "app/ProgramOptions.h"

#include <array>
#include <string_view>

#include "base/Version.h"

namespace tavlesrv {

namespace {

// Options followed by a value; the value is never taken for an option of its own.
constexpr std::array<std::string_view, 4> kWithValue = {"--caption", "--user", "--window",
                                                        "--client-certificate"};
// Options without a value, ours and the ones the start-up configuration and the tool
// windows read ("-f": fetch an update even when it is not newer).
constexpr std::array<std::string_view, 9> kWithoutValue = {
    "--debug", "-install", "-f", "--check", "--help", "-h", "--version", "--make-certificates",
    "--force"};

// Exact comparison, letter case included, so "--Help" matches nothing here and ends up among the
// unknown options.
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view argument) {
    for (std::string_view name : names)
        if (name == argument) return true;
    return false;
}

}  // namespace

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (OneOf(kWithValue, argument)) {
            // An option at the very end has no value: its flag is still set but the name stays
            // empty, so a bare --window names no window and RunProgram rejects it.
            const bool hasValue = i + 1 < arguments.size();
            if (argument == "--window") {
                options.windowGiven = true;
                if (hasValue) options.windowName = arguments[i + 1];
                // The window's own argument is only peeked at, not consumed: with "--window editor
                // notes.txt", i skips only "editor", so "notes.txt" also becomes a plain argument
                // on the next round; an argument starting with '-' is left alone.
                if (i + 2 < arguments.size() && arguments[i + 2].rfind('-', 0) != 0)
                    options.windowArgument = arguments[i + 2];
            }
            if (argument == "--client-certificate") {
                options.clientCertificateGiven = true;
                if (hasValue) options.clientCertificate = arguments[i + 1];
            }
            // Skipping the value keeps it from being read as an option, even when it starts with
            // '-': "--user -x" records no unknown option.
            if (hasValue) ++i;
            continue;
        }
        if (argument == "--help" || argument == "-h") options.help = true;
        if (argument == "--version") options.version = true;
        if (argument == "--check") options.check = true;
        if (argument == "--force") options.force = true;
        if (argument == "--make-certificates") options.makeCertificates = true;
        // File names, addresses and "test" are arguments of the tool windows; "-" alone is
        // a name too.
        const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
        // After --make-certificates the other arguments are the certificate's names.
        if (options.makeCertificates && !looksLikeOption && argument != "--make-certificates")
            options.certificateNames.push_back(argument);
        // Options of the with-value list never reach this line; of the rest, only those in the
        // without-value list count as known, so "--verbose" is recorded as unknown while
        // "-install" is not.
        if (looksLikeOption && !OneOf(kWithoutValue, argument)) options.unknown.push_back(argument);
        // A certificate name lands here as well, so "--make-certificates host1" leaves "host1" in
        // both certificateNames and plainArguments.
        if (!looksLikeOption) options.plainArguments.push_back(argument);
    }
    return options;
}

void ApplyEditorProgramName(ProgramOptions& options, const std::string& argv0) {
    // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, so a bare name is
    // kept whole: "/usr/bin/Tekvind" gives "Tekvind", which is lowered to "tekvind" below.
    std::string name = argv0.substr(argv0.find_last_of('/') + 1);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only ASCII capitals are lowered above. An explicit --window, even one naming another window,
    // wins over the program name.
    if (name.find("tekvind") == std::string::npos || options.windowGiven) return;
    options.windowGiven = true;
    options.windowName = "editor";
    // The first plain argument becomes the file; with none, windowArgument stays empty, since no
    // --window set it.
    if (!options.plainArguments.empty()) options.windowArgument = options.plainArguments.front();
}

std::string HelpText(const std::string& programName, const std::vector<ToolWindowName>& windows) {
    std::string text = "Usage: " + programName + " [OPTION]...\n";
    text +=
        "The document server: publishes the company's documents, pictures, stock list and\n"
        "contacts to phones and tablets on the company network over HTTP and HTTPS, with an\n"
        "operator window. Without a display it runs headless (log lines on standard output).\n"
        "\n"
        "Options:\n"
        "  --debug            verbose logging\n"
        "  -install           verbose logging, and create the package's folder tree\n"
        "  --caption TEXT     the title the web reader window shows\n"
        "  --user NAME        the user name shown and logged instead of the login name\n"
        "  --window NAME      show the named tool window instead of the server window\n"
        "  --check            check the settings, folders, bindings, certificate and\n"
        "                     database without starting the server; exit 0 when all hold;\n"
        "                     warns of a certificate that ends within 30 days\n"
        "  --make-certificates [NAME_OR_ADDRESS]...\n"
        "                     make a private CA (key in mycert-ca-key.pem) and a server\n"
        "                     certificate for the names and addresses (default: this\n"
        "                     machine's host name and addresses) in mycert.pem\n"
        "  --client-certificate NAME\n"
        "                     make NAME.p12 for one phone or tablet, signed by that CA;\n"
        "                     its password is printed once\n"
        "  --force            let the two options above replace files (the old ones are\n"
        "                     kept as FILE.old-STAMP)\n"
        "  -h, --help         show this help and exit\n"
        "      --version      show the version and exit\n";
    if (!windows.empty()) {
        text += "\nTool windows for --window:\n";
        for (const ToolWindowName& window : windows) {
            std::string line = "  " + std::string(window.name);
            // Pads the name column to 21 characters so the summaries line up: "  ftp" (5
            // characters) gets 16 spaces, while a name of 19 or more characters gets a single
            // space instead.
            if (line.size() < 21)
                line.resize(21, ' ');
            else
                line += ' ';
            text += line + window.summary + "\n";
        }
    }
    text +=
        "\n"
        "Settings: solbrekk.ini in the working folder when there is one, else\n"
        "$APPDATA/Solbrekk/etc/solbrekk.ini; the log: tavlesrv.log in $APPDATA/Solbrekk/log/.\n"
        "SIGTERM or SIGINT end the program the normal way (settings and log saved).\n";
    return text;
}

std::string VersionText() {
    // One line with the version, build number and release date, ending in a newline because
    // RunProgram prints it with fputs unchanged.
    return std::string("tavlesrv ") + kVersion + " (update " + kBuildNumber + ", " + kReleaseDate +
           ")\n";
}

}  // namespace tavlesrv
