// Writes the sample company database ("Kvernstad Demo AS", a bakery with a service workshop)
// as SQL statements for demo/schema.sql's tables.
//
//   demo_data OUTPUT             the sample documents, products and contacts
//   demo_data --bulk N OUTPUT    only N extra document rows without data, for load tests
//
// The output is the same on every run; dates are relative to the moment of loading.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "SampleTexts.h"
#include "Scenes.h"

namespace demo {
namespace {

// Value written to rwx_all for bulk rows that are not hidden. The sample rows carry their own
// levels in their tables.
constexpr int kPublic = 5;
// document_type for rows whose source starts with "png:". Every other row, PDF and text included,
// gets kOrdinary.
constexpr int kPicture = 3;
constexpr int kOrdinary = 0;
// Folder written to document_path for most outside documents. The name column is joined to it, so
// it ends with a slash.
constexpr std::string_view kExternalPath = "https://www.example.no/dokument/";

// Makes a single-quoted SQL string literal. Each single quote is doubled, and each backslash is
// doubled because MySQL reads a backslash in a string as an escape by default. For example, O'Neil
// becomes 'O''Neil'. An empty text gives '' rather than NULL.
std::string Quote(std::string_view text) {
    std::string out = "'";
    for (const char ch : text) {
        if (ch == '\'')
            out += "''";
        else if (ch == '\\')
            out += "\\\\";
        else
            out += ch;
    }
    return out + "'";
}

// Writes bytes as an SQL hex literal X'...' with two upper-case digits per byte, so binary PNG and
// PDF data pass through the SQL text unchanged. Works on any container whose elements convert to
// uint8_t.
template <typename Bytes>
std::string Hex(const Bytes& bytes) {
    // Empty data becomes NULL, which is how rows without stored content or without a preview end
    // up with no bytes.
    if (bytes.empty()) return "NULL";
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "X'";
    // Two digits per byte, plus the X and the opening and closing quotes.
    out.reserve(bytes.size() * 2 + 3);
    for (const auto byte : bytes) {
        // Casting first keeps a signed char from becoming a negative value before the shifts. The
        // byte 0xAB gives 'A' from the high nibble and 'B' from the low one.
        const auto b = static_cast<std::uint8_t>(byte);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out + "'";
}

// Returns an SQL expression, not a date, so the database works out the timestamp when the script
// runs. 0 gives NOW() and 5 gives NOW() - INTERVAL 5 DAY.
std::string DaysAgo(int days) {
    return days == 0 ? "NOW()" : "NOW() - INTERVAL " + std::to_string(days) + " DAY";
}

// One sample document row. source picks how WriteDocuments makes document_data; an empty source
// means the row stores no bytes and path is the folder holding the file.
struct Document {
    int id;
    int level;  // rwx_all
    int days;   // updated this many days before loading
    std::string name;
    std::string subject;
    std::string category;
    std::string source;  // "png:<scene>", "pdf:<key>", "text:<key>", or "" for an outside file
    std::string path;    // access code, or the outside folder
};

// The documents; ids follow the order.
const std::vector<Document>& Documents() {
    // Function-local static, built on first call. Every pdf: and text: key here must exist in
    // PdfByKey or TextFileByKey, and every png: key in Scenes(); otherwise WriteDocuments throws
    // and no output file is written.
    static const std::vector<Document> documents = {
        // Pictures.
        {1, 5, 2, "grovbrod.png", "Grovbrød fra steinovnen", "Bilder", "png:brod", ""},
        {2, 5, 9, "varebil.png", "Den nye varebilen vår", "Bilder", "png:varebil", ""},
        {3, 5, 15, "verkstedet.png", "Verkstedet etter oppussing", "Bilder", "png:verksted", ""},
        {4, 5, 20, "blotkake.png", "Bløtkake til 17. mai", "Bilder", "png:blotkake", ""},
        {5, 5, 33, "butikken.png", "Butikken i Storgata", "Bilder", "png:butikken", ""},
        {6, 5, 1, "kanelboller.png", "Kanelboller – dagens første brett", "Bilder",
         "png:kanelboller", ""},
        {7, 5, 44, "kransekake.png", "Kransekake med flagg", "Bilder", "png:kransekake", ""},
        {8, 5, 27, "bakerovn.png", "Steinovnen i full fyr", "Bilder", "png:bakerovn", ""},
        {9, 5, 5, "kaffepause.png", "Kaffe og wienerbrød på kafeen", "Bilder", "png:kaffepause",
         ""},
        {10, 3, 12, "verktøykasse.png", "Verktøykassa til servicebilen", "Bilder",
         "png:verktoykasse", ""},
        {11, 2, 50, "sommerfest.png", "Sommerfest ved fjorden", "Bilder", "png:sommerfest",
         "sommer24"},
        {12, 5, 58, "pepperkaker.png", "Pepperkaker til julemarkedet", "Bilder", "png:pepperkaker",
         ""},
        // PDF files.
        {13, 5, 3, "faktura-10412.pdf", "Faktura 10412 – Hotell Fjordgløtt AS", "Faktura",
         "pdf:faktura-10412", ""},
        {14, 4, 10, "faktura-10413.pdf", "Faktura 10413 – Kafé Måken", "Faktura",
         "pdf:faktura-10413", ""},
        {15, 0, 17, "faktura-10414.pdf", "Faktura 10414 – Ålesund Catering AS", "Faktura",
         "pdf:faktura-10414", "hemmelig42"},
        {16, 1, 40, "leieavtale-verksted.pdf", "Leieavtale for verkstedlokalet i Sagveien 4",
         "Kontrakt", "pdf:kontrakt-leie", "leie2024"},
        {17, 5, 38, "leveringsavtale-hotell.pdf", "Avtale om levering av bakervarer til hotellet",
         "Kontrakt", "pdf:kontrakt-levering", ""},
        {18, 5, 25, "hms-brannvern.pdf", "HMS-håndbok: brannvern og rømning", "HMS",
         "pdf:hms-brannvern", ""},
        {19, 2, 30, "styremøte-protokoll.pdf", "Protokoll fra styremøtet", "Møtereferat",
         "pdf:styremote", "styret7"},
        {20, 5, 7, "tilbud-konfirmasjon.pdf", "Tilbud på kaker til konfirmasjon", "Tilbud",
         "pdf:tilbud-konfirmasjon", ""},
        // Text files.
        {21, 5, 4, "kanelboller.txt", "Oppskrift: kanelboller (40 stk)", "Oppskrift",
         "text:oppskrift-kanelboller", ""},
        {22, 5, 11, "skolebrød.txt", "Oppskrift: skolebrød med vaniljekrem og kokos", "Oppskrift",
         "text:oppskrift-skolebrod", ""},
        {23, 5, 22, "grovbrød.txt", "Oppskrift: grovbrød med solsikkekjerner", "Oppskrift",
         "text:oppskrift-grovbrod", ""},
        {24, 5, 55, "krumkaker.txt", "Oppskrift: krumkaker til jul", "Oppskrift",
         "text:oppskrift-krumkaker", ""},
        {25, 5, 48, "lefser.txt", "Oppskrift: myke lefser", "Oppskrift", "text:oppskrift-lefse",
         ""},
        {26, 5, 6, "personalmøte.txt", "Referat fra personalmøte i bakeriet", "Møtereferat",
         "text:personalmote", ""},
        {27, 3, 35, "oppstartsmøte-verksted.txt", "Referat: oppstartsmøte for nytt verksted",
         "Møtereferat", "text:motereferat-verksted", ""},
        {28, 5, 14, "hms-kappsag.txt", "HMS: sikker bruk av kappsag og båndsag", "HMS",
         "text:hms-kappsag", ""},
        {29, 5, 0, "allergener.txt", "Allergener i våre produkter", "HMS", "text:hms-allergener",
         ""},
        {30, 4, 19, "rutine-åpning.txt", "Rutine for åpning av butikken", "Rutiner",
         "text:rutine-apning", ""},
        {31, 0, 45, "lønnsjustering.txt", "Lønnsjustering 2024 – fortrolig", "Personal",
         "text:lonnsoversikt", "lonn2024"},
        {32, 5, 8, "velkommen.txt", "Velkommen som ny ansatt", "Personal", "text:velkommen", ""},
        {33, 5, 59, "risikovurdering-melstøv.txt", "Risikovurdering: mel og støv i bakeriet", "HMS",
         "text:hms-risikovurdering", ""},
        // CSV files.
        {34, 5, 13, "prisliste.csv", "Prisliste bakervarer", "Prisliste", "text:prisliste", ""},
        {35, 1, 24, "timeliste-uke-11.csv", "Timeliste uke 11", "Personal", "text:timeliste", ""},
        {36, 5, 29, "varetelling.csv", "Varetelling i verkstedet", "Lager", "text:varetelling", ""},
        // Kept outside the database: the name is joined to the folder in document_path.
        {37, 5, 16, "brosjyre-catering.pdf", "Brosjyre: catering og selskapsmat", "Markedsføring",
         "", std::string(kExternalPath)},
        {38, 5, 52, "årsrapport-2023.pdf", "Årsrapport 2023", "Rapporter", "",
         std::string(kExternalPath)},
        {39, 5, 36, "personalhåndbok.pdf", "Personalhåndbok", "Personal", "",
         std::string(kExternalPath)},
        {40, 5, 21, "bestillingsskjema.pdf", "Bestillingsskjema for bedriftskunder", "Skjema", "",
         "https://www.example.no/skjema/"},
    };
    return documents;
}

// Copies each char of the text into a byte vector, so the UTF-8 or PDF bytes are stored exactly as
// produced.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Emits one INSERT per document, so each row's hex data stays in its own statement. data and
// preview are filled according to the source prefix and otherwise stay empty, which Hex writes as
// NULL.
void WriteDocuments(std::ostream& out) {
    out << "-- Documents: pictures, PDF, text and CSV files, and a few kept outside.\n";
    for (const Document& d : Documents()) {
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> preview;
        // Only pictures change this. PDF, text and outside documents all keep kOrdinary.
        int type = kOrdinary;
        const std::string_view source = d.source;
        if (source.starts_with("png:")) {
            type = kPicture;
            // Scans every scene and encodes the ones whose key matches the text after "png:". The
            // full canvas becomes the PNG data, and a copy shrunk to the preview size becomes the
            // thumbnail; the other rows' previews stay NULL.
            for (const Scene& scene : Scenes()) {
                if (scene.key != source.substr(4)) continue;
                const tavlesrv::Canvas canvas = scene.draw();
                data = ToPng(canvas);
                preview = tavlesrv::EncodePng(kPreviewWidth, kPreviewHeight,
                                              Shrink(canvas, kPreviewWidth, kPreviewHeight));
            }
            // An unknown scene key leaves data empty. Stopping here keeps a picture row from being
            // written with NULL data.
            if (data.empty()) throw std::runtime_error("no scene for " + d.source);
        } else if (source.starts_with("pdf:")) {
            // PdfByKey throws std::out_of_range for an unknown key, and main turns that into exit
            // status 1.
            data = Bytes(PdfByKey(std::string(source.substr(4))));
        } else if (source.starts_with("text:")) {
            const TextFile& file = TextFileByKey(std::string(source.substr(5)));
            std::string text;
            // Every line, the last one included, gets a terminator: CRLF for files flagged crlf,
            // LF otherwise. The lines "a" and "b" with crlf give "a\r\nb\r\n".
            for (const std::string& line : file.lines) text += line + (file.crlf ? "\r\n" : "\n");
            data = Bytes(text);
        }
        // dataincluded is 1 for every row with a source and 0 only for the outside documents,
        // whose document_data is NULL.
        const bool included = !source.empty();
        // Column order in this list must match the value order below. document_path receives path,
        // the access code or the outside folder.
        out << "INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, "
               "document_name, subject, category, document_path, document_data, "
               "document_tumb_data) VALUES ("
            << d.id << ", " << d.level << ", " << DaysAgo(d.days) << ", " << (included ? 1 : 0)
            << ", " << type << ", " << Quote(d.name) << ", " << Quote(d.subject) << ", "
            << Quote(d.category) << ", " << Quote(d.path) << ", " << Hex(data) << ", "
            << Hex(preview) << ");\n";
    }
}

// Product row. level goes to rwx_all, web and sale to their own columns, and stock to instock.
// Price and cost are kept as decimal text so they are written exactly, unquoted, as SQL numbers.
struct Product {
    int level;
    int web;
    int sale;
    const char* group;
    const char* code;
    const char* text;
    const char* unit;
    int stock;
    const char* price;
    const char* cost;
    const char* picture;
};

// Writes all products as one multi-row INSERT, with ids numbered from 1 in table order.
void WriteProducts(std::ostream& out) {
    static const std::vector<Product> products = {
        {5, 1, 1, "Brød", "B-100", "Grovbrød med solsikkekjerner", "stk", 24, "49.90", "18.40", ""},
        {5, 1, 1, "Brød", "B-101", "Kneippbrød", "stk", 30, "39.50", "14.10", ""},
        {5, 1, 1, "Brød", "B-102", "Loff, halvstekt", "stk", 0, "29.90", "9.80", ""},
        {5, 1, 1, "Brød", "B-110", "Rundstykker, grove (6 stk)", "pk", 40, "45.00", "15.60", ""},
        {5, 1, 1, "Brød", "B-120", "Surdeigsbrød", "stk", 12, "64.50", "21.75", "product.png"},
        {5, 0, 1, "Brød", "B-130", "Rugbrød, oppskåret", "kg", 8, "78.00", "30.25", ""},
        {5, 1, 0, "Brød", "B-140", "Lefser, myke", "pk", 0, "55.00", "19.90", ""},
        {5, 1, 1, "Kaker", "K-200", "Bløtkake med jordbær, 12 biter", "stk", 4, "449.00", "160.00",
         "/netbar.png"},
        {5, 1, 1, "Kaker", "K-201", "Kransekake, 18 ringer", "stk", 2, "895.00", "310.50", ""},
        {5, 1, 1, "Kaker", "K-210", "Kanelbolle", "stk", 60, "24.50", "6.35", ""},
        {5, 1, 1, "Kaker", "K-211", "Skolebrød", "stk", 45, "27.50", "7.95", ""},
        {5, 1, 1, "Kaker", "K-220", "Wienerkringle", "kg", 3, "189.50", "64.20", ""},
        {4, 1, 1, "Kaker", "K-230", "Pepperkaker, hjerter", "pk", 0, "59.90", "18.00", ""},
        {7, 1, 1, "Kaker", "K-240", "Krumkaker", "pk", 10, "89.00", "27.40", ""},
        {5, 1, 1, "Verktøy", "V-300", "Hammer 500 g", "stk", 15, "199.50", "88.00", "product.png"},
        {5, 1, 1, "Verktøy", "V-301", "Fastnøkkelsett 8–19 mm", "stk", 6, "349.00", "151.30", ""},
        {5, 1, 1, "Verktøy", "V-310", "Håndsag 550 mm", "stk", 4, "279.90", "120.00", ""},
        {5, 1, 1, "Verktøy", "V-320", "Skrutrekkersett, 6 deler", "stk", 0, "229.00", "97.45", ""},
        {4, 1, 1, "Verktøy", "V-330", "Kombitang 180 mm", "stk", 9, "189.00", "76.10", ""},
        {7, 0, 1, "Verktøy", "V-340", "Verktøykasse, rød", "stk", 3, "599.00", "265.00", ""},
        {5, 1, 1, "Verktøy", "V-350", "Tommestokk 2 m", "stk", 25, "79.50", "28.90", ""},
        {5, 1, 1, "Emballasje", "E-400", "Kakeeske 30x30 cm (10 stk)", "pk", 50, "149.00", "61.00",
         ""},
        {5, 1, 1, "Emballasje", "E-401", "Brødpose i papir (100 stk)", "pk", 20, "89.50", "34.20",
         ""},
        {5, 1, 1, "Emballasje", "E-410", "Gavebånd, rødt", "m", 500, "4.50", "0.85", ""},
        {5, 1, 1, "Emballasje", "E-420", "Bakepapir, rull 50 m", "stk", 0, "69.90", "25.00", ""},
        {4, 0, 1, "Emballasje", "E-430", "Smørpapir", "kg", 12, "119.00", "47.60", ""},
        {5, 1, 1, "Drikke", "D-500", "Kaffe, nytraktet", "stk", 100, "32.00", "4.10", ""},
        {5, 1, 1, "Drikke", "D-501", "Kaffebønner, mørkbrent", "kg", 14, "249.00", "118.00",
         "/netbar.png"},
        {5, 1, 1, "Drikke", "D-510", "Eplemost fra Hardanger, 0,75 l", "stk", 36, "45.50", "19.00",
         ""},
        {7, 1, 1, "Drikke", "D-520", "Kakao med krem", "stk", 100, "42.00", "7.30", ""},
        {5, 1, 0, "Drikke", "D-530", "Te, svart (20 poser)", "pk", 0, "54.90", "21.10", ""},
    };
    out << "\n-- Products.\nINSERT INTO product (id, rwx_all, web, sale, productgroup, "
           "productcode, "
           "producttext, piece, instock, price, real_cost, picture) VALUES\n";
    // Rows are separated by "),\n", and the last one closes with ");\n", which ends the statement.
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Product& p = products[i];
        // p.price and p.cost go out unquoted, so they must stay valid numeric literals with a dot.
        // An empty picture is written as ''.
        out << "(" << i + 1 << ", " << p.level << ", " << p.web << ", " << p.sale << ", "
            << Quote(p.group) << ", " << Quote(p.code) << ", " << Quote(p.text) << ", "
            << Quote(p.unit) << ", " << p.stock << ", " << p.price << ", " << p.cost << ", "
            << Quote(p.picture) << (i + 1 < products.size() ? "),\n" : ");\n");
    }
}

// Contact row. Empty phone fields are written as empty strings, not NULL.
struct Contact {
    int level;
    const char* name;
    const char* email;
    const char* mobile;
    const char* internal;
    const char* home;
};

// Same one-statement shape as WriteProducts, with ids from 1 in table order.
void WriteContacts(std::ostream& out) {
    static const std::vector<Contact> contacts = {
        {5, "Kari Nordmann", "kari.nordmann@kvernstad-demo.no", "412 34 567", "201", ""},
        {5, "Ola Bakken", "ola.bakken@kvernstad-demo.no", "900 11 223", "202", "22 45 67 89"},
        {7, "Åse Kvernstad", "ase.kvernstad@kvernstad-demo.no", "917 00 112", "200", "67 12 34 56"},
        {6, "Bjørn Æsøy", "bjorn.aesoy@kvernstad-demo.no", "926 55 410", "306", ""},
        {5, "Øystein Lærum", "oystein.laerum@fjordglott.example.no", "934 56 781", "", ""},
        {4, "Sølvi Håland", "solvi.haland@kvernstad-demo.no", "458 21 903", "204", ""},
        {3, "Trond Strøm", "trond.strom@kvernstad-demo.no", "488 90 123", "305", "22 19 87 65"},
        {5, "Ingrid Sæther", "ingrid.saether@kvernstad-demo.no", "951 23 456", "205", ""},
        {2, "Håkon Løvås", "hakon.lovas@kvernstad-demo.no", "470 12 398", "206", ""},
        {1, "Marit Bråten", "marit.braten@kvernstad-demo.no", "991 87 654", "207", ""},
        {0, "Jørgen Fjærli", "jorgen.fjaerli@kvernstad-demo.no", "404 44 404", "208", ""},
        {5, "Siri Ødegård", "siri.odegard@maaken.example.no", "936 12 847", "", "55 31 22 10"},
        {6, "Per Ås", "per.as@styret.example.no", "982 33 441", "", ""},
        {7, "Liv Grønli", "liv.gronli@styret.example.no", "415 66 028", "", "73 50 11 92"},
        {4, "Nils Dæhli", "nils.daehli@sagbruket.example.no", "995 02 137", "", ""},
        {3, "Tone Brå", "tone.bra@kvernstad-demo.no", "463 71 205", "209", ""},
        {5, "Geir Mæland", "geir.maeland@regnskap.example.no", "", "", ""},
        {2, "Randi Skårdal", "randi.skardal@kvernstad-demo.no", "", "210", ""},
        {1, "Eirik Hønsvald", "eirik.honsvald@kvernstad-demo.no", "907 45 312", "211", ""},
        {5, "Berit Ølstad (Kafé Måken)", "berit@maaken.example.no", "469 80 775", "", ""},
    };
    out << "\n-- Contacts.\nINSERT INTO contact (id, rwx_all, realname, email, mobilephone, "
           "internalphone, homephone) VALUES\n";
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const Contact& c = contacts[i];
        out << "(" << i + 1 << ", " << c.level << ", " << Quote(c.name) << ", " << Quote(c.email)
            << ", " << Quote(c.mobile) << ", " << Quote(c.internal) << ", " << Quote(c.home)
            << (i + 1 < contacts.size() ? "),\n" : ");\n");
    }
}

// Wraps the three tables in a single transaction, so a failure partway through loading commits
// none of it. SET NAMES utf8mb4 makes the server read the script's UTF-8 text, Norwegian letters
// included, as UTF-8.
void WriteSample(std::ostream& out) {
    out << "-- Sample company database of Kvernstad Demo AS, written by demo_data.\n"
           "SET NAMES utf8mb4;\nSTART TRANSACTION;\n\n";
    WriteDocuments(out);
    WriteProducts(out);
    WriteContacts(out);
    out << "\nCOMMIT;\n";
}

// Many document rows without data (kept outside), for load tests of the document list.
void WriteBulk(std::ostream& out, long count) {
    // The generator picks from these lists. Changing any entry or list length changes the rows
    // after the first pick that uses it.
    static const char* const categories[] = {"Faktura",   "Kontrakt", "Møtereferat", "HMS",
                                             "Oppskrift", "Arkiv",    "Personal",    "Lager"};
    static const char* const words[] = {"Bestilling", "Levering", "Kvittering", "Notat",
                                        "Søknad",     "Rapport",  "Avtale",     "Oversikt"};
    static const char* const places[] = {"bakeriet", "verkstedet", "kafeen",
                                         "lageret",  "butikken",   "kontoret"};
    out << "-- " << count
        << " extra document rows for load tests, written by demo_data --bulk.\n"
           "SET NAMES utf8mb4;\nSTART TRANSACTION;\n";
    std::uint32_t state = 20240401;  // fixed seed: the same rows every time
    // Linear congruential step modulo 2^32, where the wraparound of uint32_t does the modulo. The
    // shift drops the low 8 bits, which in such a generator repeat with the shortest periods.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // A new INSERT every 1000 rows keeps each statement to a bounded size. Rows 0, 1000, 2000 and
    // so on open a statement, and every one but the first closes the previous statement with ";".
    for (long i = 0; i < count; ++i) {
        if (i % 1000 == 0) {
            if (i > 0) out << ";\n";
            out << "INSERT INTO document (rwx_all, updated, dataincluded, document_type, "
                   "document_name, subject, category, document_path) VALUES\n";
        } else {
            out << ",\n";
        }
        // n is the 1-based row number used in the name and subject.
        const long n = i + 1;
        // One in ten is not public (and has no code); the rest are kept outside.
        const bool hidden = next() % 10 == 0;
        // The draws must stay in this order (hidden, days, category, word, place, then the level
        // for hidden rows), since each one consumes a value; reordering them gives different rows.
        // Days fall in 0 to 3649.
        const int days = static_cast<int>(next() % 3650);
        const char* category = categories[next() % std::size(categories)];
        const char* word = words[next() % std::size(words)];
        const char* place = places[next() % std::size(places)];
        char name[32];
        // Zero-padded to six digits: row 42 gives arkiv-000042.pdf. Counts past 999999 just get
        // more digits, well within the 32-byte buffer.
        std::snprintf(name, sizeof name, "arkiv-%06ld.pdf", n);
        // Hidden rows get a level from 0 to 4, drawn here, and an empty path; the others get
        // kPublic and the archive folder. Every row has dataincluded 0 and type kOrdinary, and no
        // id is written.
        out << "(" << (hidden ? static_cast<int>(next() % 5) : kPublic) << ", " << DaysAgo(days)
            << ", 0, " << kOrdinary << ", " << Quote(name) << ", "
            << Quote(std::string(word) + " nr. " + std::to_string(n) + " fra " + place) << ", "
            << Quote(category) << ", " << Quote(hidden ? "" : "https://www.example.no/arkiv/")
            << ")";
    }
    // With count 0 no INSERT was opened, so only the transaction lines are written.
    if (count > 0) out << ";\n";
    out << "COMMIT;\n";
}

// Exit status 2 marks a usage error, distinct from 1 for a failure while generating or writing.
int Usage() {
    std::cerr << "usage: demo_data [--bulk N] OUTPUT.sql\n";
    return 2;
}

}  // namespace
}  // namespace demo

// Accepts either OUTPUT alone or exactly --bulk N OUTPUT, in that order. bulk stays -1 to choose
// the sample data.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    long bulk = -1;
    if (args.size() == 3 && args[0] == "--bulk") {
        char* end = nullptr;
        // The result of strtol is checked three ways: empty text, trailing characters as in "10x",
        // and negative counts all give the usage message. Zero is allowed.
        bulk = std::strtol(args[1].c_str(), &end, 10);
        if (args[1].empty() || *end != '\0' || bulk < 0) return demo::Usage();
        // Drops --bulk and N so the output check below serves both forms.
        args.erase(args.begin(), args.begin() + 2);
    }
    // Rejects a name starting with '-' so a misspelled option is not taken as the output file.
    if (args.size() != 1 || args[0].empty() || args[0].starts_with("-")) return demo::Usage();
    const std::filesystem::path output = args[0];
    try {
        // Creates any missing folders for the output. A bare file name has no parent and is
        // written in the current directory.
        if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path());
        // The whole script is built in memory first, so an exception from a generator, such as an
        // unknown key, stops the run before any file is touched.
        std::ostringstream sql;
        if (bulk >= 0)
            demo::WriteBulk(sql, bulk);
        else
            demo::WriteSample(sql);
        // Written beside the target and renamed, so a half-written file is never loaded.
        const std::filesystem::path temporary = output.string() + ".tmp";
        {
            // Binary mode keeps every "\n" as written, so the CRLF text files and the hex data are
            // not altered by the platform's line-ending handling.
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file << sql.str();
            file.close();
            // close() flushes the buffer, so checking the stream afterwards also catches a failure
            // on the last write.
            if (!file) throw std::runtime_error("cannot write " + temporary.string());
        }
        // Moves the finished file onto the target name in one step, replacing any older output.
        std::filesystem::rename(temporary, output);
    } catch (const std::exception& error) {
        // Any std::exception, from the file system or the generators, ends the run with a message
        // and status 1.
        std::cerr << "demo_data: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
