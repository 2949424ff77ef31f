// The text editor on a large file: open, sort, break XML lines, capitalise and save, each as
// the window runs it (offscreen), with its wall time, its peak resident memory and the
// longest stretch in which the window could not repaint (a 5 ms timer on the window's
// thread that comes late by that much). Next to each, the command-line tool doing the same
// line work on the same file in the same run. Usage: editor_bench FOLDER [LINES]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "tests/ui/DialogTestBench.h"
#include "ui/tools/TEditorForm.h"

using tavlesrv::LineCommand;
using tavlesrv::TEditorForm;

namespace {

// Peak resident memory since the last reset, in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// One line of a data file with XML in it: 50 bytes on average, names to sort and capitalise.
std::string MakeFile(const std::string& path, int lines) {
    static const char* const names[] = {"ola nordmann-hansen", "KARI ØSTBY", "per (oslo)",
                                        "åse ærlig", "jon.bø", "Lise_Ås"};
    std::ofstream out(path, std::ios::binary);
    unsigned state = 12345;
    for (int i = 0; i < lines; ++i) {
        state = state * 1103515245 + 12345;
        const unsigned n = (state >> 8) % 1000000;
        char line[128];
        std::snprintf(line, sizeof line, "<r><n>%s %06u</n><b>bærum:%u</b></r>\n",
                      names[(state >> 4) % 6], n, (state >> 12) % 1000);
        out << line;
    }
    return path;
}

struct ToolRun {
    double seconds = 0;
    long peakKiB = 0;
};

// The peak memory comes from GNU time, which starts the tool from a small process of its
// own: a child forked from this large one would count this one's pages.
ToolRun RunTool(const std::string& command, const std::string& folder) {
    const std::string report = folder + "/time.txt";
    const std::string script = folder + "/tool.sh";
    std::ofstream(script) << command << "\n";
    const std::string line = "/usr/bin/time -f %M -o '" + report + "' sh '" + script + "'";
    QElapsedTimer clock;
    clock.start();
    if (std::system(line.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    ToolRun run{clock.nsecsElapsed() / 1e9, 0};
    std::ifstream(report) >> run.peakKiB;
    return run;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_bench FOLDER [LINES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string file = MakeFile(folder + "/data.txt", lines);
    const double fileMiB = std::ifstream(file, std::ios::ate | std::ios::binary).tellg() / 1048576.0;

    tavlesrv::test::DialogTestBench bench;
    TEditorForm::SetEditorFile(QString());
    TEditorForm form(bench.Context());
    form.show();

    // The window's thread: a 5 ms timer whose late arrivals are the stretches without repaint.
    QElapsedTimer sinceTick;
    QElapsedTimer stepClock;
    qint64 longestGap = 0;
    qint64 gapEndedAt = 0;  // when in the command it ended, to tell where it was
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sinceTick.elapsed() > longestGap) {
            longestGap = sinceTick.elapsed();
            gapEndedAt = stepClock.elapsed();
        }
        sinceTick.restart();
    });
    tick.start(5);

    // The tools work in a chain as the editor does: each on the result of the one before.
    auto at = [&folder](int n) { return "'" + folder + "/tool" + std::to_string(n) + ".txt'"; };
    const std::string quoted = "'" + file + "'";
    // The 21 separators as a bracket expression: "]" first, "-" last.
    const std::string separators = "[][ \"'\\''()*+,./:;=\\\\^_{}-]";
    struct Step {
        const char* name;
        std::function<void()> run;
        std::string tool;  // the same work by a command-line tool
    };
    const Step steps[] = {
        {"open", [&] { form.OpenFile(QString::fromStdString(file)); }, "cat " + quoted + " > " + at(0)},
        {"sort", [&] { form.RunLineCommand(LineCommand::SortLines); }, "sort -f " + at(0) + " > " + at(1)},
        {"break XML lines", [&] { form.RunLineCommand(LineCommand::BreakXmlLines); },
         "sed 's/></>\\n</g' " + at(1) + " > " + at(2)},
        {"capitalise", [&] { form.RunLineCommand(LineCommand::CapitaliseWords); },
         "sed -E 's/.*/\\L&/; s/(^|" + separators + ")(.)/\\1\\u\\2/g' " + at(2) + " > " + at(3)},
        {"save", [&] { form.SaveFile(QString::fromStdString(folder + "/saved.txt")); },
         "cat " + at(3) + " > " + at(4)},
    };
    std::printf("file: %d lines, %.1f MiB\n", lines, fileMiB);
    std::printf("%-16s %9s %9s %14s %8s %9s %9s %7s\n", "command", "editor_s", "peak_MiB",
                "no_repaint_ms", "ended_s", "tool_s", "tool_MiB", "ratio");
    for (const Step& step : steps) {
        app.processEvents();
        ResetPeak();
        longestGap = 0;
        gapEndedAt = 0;
        sinceTick.start();
        stepClock.start();
        step.run();
        const double seconds = stepClock.nsecsElapsed() / 1e9;
        // The stretch up to the command's end counts too.
        if (sinceTick.elapsed() > longestGap) {
            longestGap = sinceTick.elapsed();
            gapEndedAt = stepClock.elapsed();
        }
        const long peak = PeakKiB();
        const ToolRun tool = RunTool(step.tool, folder);
        std::printf("%-16s %9.2f %9.0f %14lld %8.2f %9.2f %9.0f %7.1f\n", step.name, seconds,
                    peak / 1024.0, static_cast<long long>(longestGap), gapEndedAt / 1000.0,
                    tool.seconds, tool.peakKiB / 1024.0, seconds / std::max(tool.seconds, 0.001));
        std::fflush(stdout);
    }
    std::printf("lines at the end: %d\n", form.Memo1()->LineCount());
    form.hide();
    return 0;
}
