// Runs the print engine's jobs into PDF files without a window: the test printout and a long
// wrapped text for people to look at, or (--bench PAGES) a wrapped text of about that many
// pages, timed, for the benchmark.
#include <QGuiApplication>
#include <QString>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "base/Environment.h"
#include "base/FileIO.h"
#include "print/PrintEngine.h"
#include "print/PrintJobs.h"
#include "settings/SettingsStore.h"

namespace {

using namespace tavlesrv;

// Deterministic Norwegian-looking prose: words of varied length, paragraphs now and then.
QString LongText(int paragraphs) {
    // 32 words; the index below is taken modulo that count.
    static const char* const words[] = {
        "utskrift", "og",      "av",     "faktura",      "for",     "kunden",  "med",  "leveranse",
        "i",        "perioden", "som",   "gjeld",        "lageret", "på",      "Førde", "vare",
        "nummer",   "er",      "ført",   "opp",          "under",   "den",     "samla", "oversikta",
        "mottakar", "betaling", "innan", "forfallsdato", "rabatt",  "ÆØÅ",     "til",   "prosjekt"};
    QString text;
    // A fixed seed gives the same text on every run, so page counts and timings of bench runs can
    // be compared.
    unsigned seed = 12345;
    for (int p = 0; p < paragraphs; ++p) {
        text += QStringLiteral("Avsnitt %1. ").arg(p + 1);
        for (int w = 0; w < 90; ++w) {
            // A linear congruential step on unsigned, wrapping modulo 2^32. Bits 16 and up choose
            // the word, because the low bits of such a step repeat quickly.
            seed = seed * 1103515245u + 12345u;
            text += QString::fromUtf8(words[(seed >> 16) % (sizeof words / sizeof *words)]);
            // A full stop follows every 13th word: of 90 words, words 13, 26, ... 78 end sentences
            // (6 per paragraph), and each paragraph ends with a newline.
            text += (w % 13 == 12) ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        text += QStringLiteral("\n");
    }
    return text;
}

// Time this process has run on a processor (user and system): the figure that does not
// depend on what else the machine is doing.
double CpuSeconds() {
    // Zero-initialised, so a failing getrusage yields 0 rather than garbage.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: printouts DIR [--bench PAGES [--text FILE]]\n");
        return 2;
    }
    // Set before QGuiApplication exists, so painting and fonts work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Absolute and ending in a slash, because PrintToPdf appends the job name to the folder with
    // no separator.
    const std::string dir = std::filesystem::absolute(argv[1]).string() + "/";
    int benchPages = 0;
    std::string textFile;
    // A flag counts only with a value after it, so a trailing flag is ignored. A non-number after
    // --bench makes stoi throw.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--bench") benchPages = std::stoi(argv[i + 1]);
        if (std::string(argv[i]) == "--text") textFile = argv[i + 1];
    }
    std::filesystem::create_directories(dir);

    Environment environment;
    SettingsContext settingsContext;
    settingsContext.environment = &environment;
    SettingsStore settings(std::move(settingsContext));
    // A per-process folder, so concurrent runs do not share a settings file; it is removed before
    // exit.
    const std::string settingsFolder = std::filesystem::temp_directory_path() /
                                       ("tavlesrv-printouts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(settingsFolder);
    {
        // A file holding just a section header. The temporary stream is flushed and closed at the
        // end of the statement, before OpenSettings reads it.
        std::ofstream(settingsFolder + "/solbrekk.ini") << "[STANDARD]\r\n";
    }
    settings.OpenSettings(settingsFolder + "/solbrekk.ini");
    // Company fields for the header and title block, 10 mm margins, page numbers in the company
    // line, and PDF-mappe pointing at DIR.
    const std::pair<const char*, const char*> values[] = {
        {"Firma_Navn", "Fjordbakst AS"},       {"Firma_PostNr", "6800"},
        {"Firma_PostSted", "Førde"},           {"Firma_Telefon", "57 00 00 00"},
        {"Firma_Telefax", "57 00 00 01"},      {"Firma_Mobil", "900 00 000"},
        {"Firma_OrgNr", "987 654 321"},        {"Firma_Epost", "post@fjordbakst.no"},
        {"Skriver_ToppMarg", "10"},            {"Skriver_BunnMarg", "10"},
        {"Skriver_VenstreMarg", "10"},         {"Skriver_HoyreMarg", "10"},
        {"Skriver_BrevSidenummer", "1"},       {"PDF-mappe", dir.c_str()}};
    for (const auto& [key, value] : values) settings.PutSetting(key, value);

    // The length is passed to printf because a string_view need not end in a null.
    auto log = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); };
    auto message = [](const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); };
    PrintEngine engine(PrintContext{settings, [] { return std::string(); }, message, message, log});
    // No setup dialog, viewer or busy callback; PrintToPdf checks each before calling it.
    PrintJobs jobs(PrintJobContext{settings, engine, log, message, nullptr, nullptr, nullptr});
    int status = 0;

    if (benchPages > 0) {
        // About 13 paragraphs fill a page of Arial 10 with 10 mm margins.
        const QString text = LongText(benchPages * 13);
        // Writes out the exact text used, so output can be checked against input.
        if (!textFile.empty()) std::ofstream(textFile) << text.toStdString();
        engine.SetJobName("Yting");
        engine.SetPrintProcedure([&] {
            engine.PrintPageHeader("Yting", true);
            engine.SetFont("Arial", 10);
            engine.PrintWrapped(0, 0, WrapMode::Trimmed, text);
        });
        // Wall time and processor time are both taken around PrintToPdf alone, so building the
        // text is not counted.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        jobs.PrintToPdf();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        const int pages = engine.PageNumber();
        std::printf("pages=%d seconds=%.3f cpu_seconds=%.3f pages_per_second=%.1f "
                    "pages_per_cpu_second=%.1f peak_rss_kb=%ld\n",
                    pages, seconds, cpu, pages / seconds, pages / cpu, PeakRssKb());
        // Exit status 1 when no PDF was committed.
        status = jobs.LastPdfFile().empty() ? 1 : 0;
    } else {
        engine.SetJobName("TEST");
        engine.UseTestPrintout();
        jobs.PrintToPdf();
        // Either job failing leaves the status at 1.
        status |= jobs.LastPdfFile().empty();
        std::printf("%s\n", jobs.LastPdfFile().c_str());

        const QString text = LongText(30);
        engine.SetJobName("Langtekst");
        engine.SetPrintProcedure([&] {
            engine.PrintPageHeader("Langtekst", true);
            engine.SetFont("Times New Roman", 12);
            engine.PrintWrapped(0, 0, WrapMode::Trimmed, text);
        });
        jobs.PrintToPdf();
        status |= jobs.LastPdfFile().empty();
        std::printf("%s\n", jobs.LastPdfFile().c_str());
    }
    // Only the temporary settings are removed; the PDFs stay in DIR.
    std::filesystem::remove_all(settingsFolder);
    return status;
}
