#pragma once

#include <string>
#include <vector>

namespace demo {

// The sample company's written documents: text files, CSV files and PDF pages.
struct TextFile {
    std::string key;
    std::vector<std::string> lines;
    bool crlf = false;
};

const std::vector<TextFile>& TextFiles();
const TextFile& TextFileByKey(const std::string& key);

// A finished PDF file by key ("faktura-10412", "kontrakt-leie", ...).
std::string PdfByKey(const std::string& key);

}  // namespace demo
