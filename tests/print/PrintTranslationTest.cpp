/*
 * Checks the print engine's translation of texts through a language file in the bench's folder,
 * named from the TranselateLang setting. Each test writes the file as raw bytes, turns translation
 * on in the settings and starts a job with ComputePdfGeometry, because the engine reads both
 * settings only then. The tests cover the lookup rules, the codes and settings that open no file,
 * what a missing or corrupt file logs and how often, and that right alignment measures the
 * untranslated text. Every test runs on its own private settings file, so setting changes never
 * carry between tests.
 */
#include "print/PrintTranslation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/print/GuiMain.h"
#include "tests/print/PrintTestBench.h"

using tavlesrv::test::PrintTestBench;
using tavlesrv::test::WriteFileBytes;

namespace {

// A language file as the package writes it: Windows-1252, CR LF.
void WriteLanguageFile(PrintTestBench& bench, const std::string& code, const std::string& bytes) {
    // The file is named "language." followed by the code, so an empty code gives "language." with
    // nothing after the dot.
    WriteFileBytes(bench.dir.path() / ("language." + code), bytes);
}

// Both settings must be stored before ComputePdfGeometry, since only a job start reads them. A
// later change takes effect only at the next job start.
void UseLanguage(PrintTestBench& bench, const std::string& code) {
    bench.store->PutSettingBool("UseTranselate", true);
    bench.store->PutSetting("TranselateLang", code);
    // The page is A4 in points; the tests use it only to start a job.
    bench.engine->ComputePdfGeometry(QSizeF(595.276, 841.89));  // a job start reads both
}

}  // namespace

// The cases show the rules. Only the first '=' splits a line. Keys keep their spaces and are
// compared ignoring case, also for non-ASCII letters read as Windows-1252. The first of two equal
// keys wins, and lines without '=' are skipped. A text with no key comes back unchanged.
TEST(PrintTranslation, LooksTextsUpIgnoringCase) {
    PrintTestBench bench;
    WriteLanguageFile(bench, "en",
                      "Phone=Telefon\r\n"
                      "no equals sign here\r\n"
                      "a=b=c\r\n"
                      "Skal v\xe6re p\xe5=Should be on\r\n"
                      "twice=first\r\n"
                      "twice=second\r\n"
                      "x = y=spaces count\r\n");
    UseLanguage(bench, "en");
    auto& t = bench.engine->Translation();
    EXPECT_EQ(t.LanguageFileName(), bench.dir.folder() + "language.en");
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Phone", "Telefon"},      {"PHONE", "Telefon"},        {"phone", "Telefon"},
        {"a", "b=c"},              {"Skal være på", "Should be on"}, {"SKAL VÆRE PÅ", "Should be on"},
        {"twice", "first"},        {"missing", "missing"},      {"no equals sign here", "no equals sign here"},
        {"x ", " y=spaces count"},  {"x", "x"},                  {"a=b", "a=b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Translate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // A readable file logs nothing, even with malformed lines in it.
    EXPECT_TRUE(bench.log.isEmpty());
}

// The code "no" opens no file, so no missing-file error is logged although language.no does not
// exist.
TEST(PrintTranslation, NorwegianOrSwitchedOffOpensNoFile) {
    PrintTestBench bench;
    UseLanguage(bench, "no");  // no file language.no exists
    EXPECT_EQ(bench.engine->Translation().Translate("Phone"), "Phone");
    bench.store->PutSettingBool("UseTranselate", false);
    bench.store->PutSetting("TranselateLang", "en");
    bench.engine->ComputePdfGeometry(QSizeF(595.276, 841.89));
    EXPECT_EQ(bench.engine->Translation().Translate("Phone"), "Phone");
    EXPECT_TRUE(bench.log.isEmpty());
    EXPECT_TRUE(bench.fileMessages.isEmpty());
}

// Each job start retries the missing file, and the bracketed counter in the log line rises by one
// per job. UseTranselate stays true through job five. The sixth failure stores false, posts one
// message and resets ErrorCount to 0.
TEST(PrintTranslation, MissingFileSwitchesOffForTheJobAndTheSixthFailureForGood) {
    PrintTestBench bench;
    const std::string file = bench.dir.folder() + "language.de";
    for (int job = 1; job <= 6; ++job) {
        UseLanguage(bench, "de");
        auto& t = bench.engine->Translation();
        EXPECT_EQ(t.Translate("Phone"), "Phone");
        // A second lookup in the same job adds no log line, so the file is tried once per job.
        EXPECT_EQ(t.Translate("Email"), "Email");  // off for the rest of the job: no second line
        ASSERT_EQ(bench.log.size(), job);
        EXPECT_EQ(bench.log.back().toStdString(),
                  "FEIL: Finn ikkje språkfila [" + std::to_string(job) + "] " + file +
                      ", språkstøtte blir deaktivert for denne utskrifta.");
        // Each failure also gives one file message, which starts with the file's path.
        EXPECT_EQ(bench.fileMessages.size(), job);
        EXPECT_EQ(bench.store->GetSettingBool("UseTranselate"), job < 6) << job;
    }
    EXPECT_EQ(bench.messages, QStringList{"Disables language support due to too many errors."});
    EXPECT_EQ(bench.engine->Translation().ErrorCount(), 0);
    EXPECT_TRUE(bench.fileMessages.front().startsWith("Feil under åpning av " + QString::fromStdString(file)));
}

// With no TranselateLang stored, the code is empty. The engine still looks for the file, and the
// failure is logged with counter 1.
TEST(PrintTranslation, EmptyCodeLooksForLanguageDot) {
    PrintTestBench bench;
    bench.store->PutSettingBool("UseTranselate", true);
    bench.engine->ComputePdfGeometry(QSizeF(595.276, 841.89));
    EXPECT_EQ(bench.engine->Translation().LanguageFileName(), bench.dir.folder() + "language.");
    EXPECT_EQ(bench.engine->Translation().Translate("Phone"), "Phone");
    ASSERT_EQ(bench.log.size(), 1);
    EXPECT_TRUE(bench.log[0].startsWith("FEIL: Finn ikkje språkfila [1] "));
}

// The explicit length keeps the embedded NULs, where a char* constructor would stop at the first
// one.
TEST(PrintTranslation, CorruptFilesTranslateNothingAndDoNotCrash) {
    // Binary bytes, a NUL in the middle, no line end at all, and a folder of that name.
    const std::string files[] = {std::string("\x00\x01\xff\xfe=\x80\x81\r\n\x00Phone", 16),
                                 std::string(100000, '\xff'), "Phone"};
    for (const std::string& bytes : files) {
        PrintTestBench bench;
        WriteLanguageFile(bench, "en", bytes);
        UseLanguage(bench, "en");
        EXPECT_EQ(bench.engine->Translation().Translate("Phone"), "Phone");
        EXPECT_TRUE(bench.log.isEmpty());
    }
    PrintTestBench bench;
    // A folder under the file's name counts as a missing file: one log line. A corrupt file logs
    // nothing.
    std::filesystem::create_directory(bench.dir.path() / "language.en");
    UseLanguage(bench, "en");
    EXPECT_EQ(bench.engine->Translation().Translate("Phone"), "Phone");
    EXPECT_EQ(bench.log.size(), 1);
}

// The drawn text is the translation. Its x comes from the engine's own formula fed with the width
// of the untranslated "Ny linje under", so the longer translation does not shift the position.
TEST(PrintTranslation, PrintRightAlignsByTheUntranslatedWidth) {
    PrintTestBench bench;
    WriteLanguageFile(bench, "en", "Ny linje under=New line below, much longer\r\n");
    UseLanguage(bench, "en");
    auto& e = *bench.engine;
    e.SetFont("Arial", 12);
    e.PrintRight(10, "Ny linje under");
    ASSERT_EQ(bench.drawn.size(), 1u);
    EXPECT_EQ(bench.drawn[0].text, "New line below, much longer");
    const int dx = static_cast<int>((e.RightPx() - e.TextWidth("Ny linje under") - e.LeftPx()) / e.Scale()) - 11;
    EXPECT_EQ(bench.drawn[0].x, e.MmToDevice(e.X() + dx));
}

TAVLESRV_GUI_TEST_MAIN
