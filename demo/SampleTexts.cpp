/*
 * Holds the contents of the sample text, CSV and PDF documents, which the document list looks up
 * by key. Text files are stored as lines plus a line-ending flag, and the caller joins them. PDF
 * documents are drawn on a PdfPage under a shared letterhead and returned as complete file bytes.
 * A PDF is either an invoice whose amounts are computed from its lines or a letter of body lines.
 * Unknown keys throw std::out_of_range.
 */
#include "SampleTexts.h"

#include <cstdio>
#include <stdexcept>

#include "PdfFile.h"

namespace demo {

// Built once on first use. Keys must be unique, since TextFileByKey returns the first match. The
// final bool is the crlf flag, which chooses CRLF over LF when the lines are joined. Lines are
// UTF-8 and keep their leading spaces, which indent ingredient lists.
const std::vector<TextFile>& TextFiles() {
    // The CSV entries use two styles: semicolons with decimal commas, or commas with double quotes
    // around fields that contain a comma. The allergen list aligns its columns with spaces, so it
    // lines up only in a fixed-width font.
    static const std::vector<TextFile> files = {
        {"oppskrift-kanelboller",
         {"KANELBOLLER (ca. 40 stk)",
          "",
          "Deig:",
          "  1,5 kg hvetemel",
          "  250 g sukker",
          "  2 ts kardemomme",
          "  100 g gjær",
          "  1 l melk",
          "  250 g smør",
          "",
          "Fyll:",
          "  250 g mykt smør",
          "  200 g sukker",
          "  2 ss kanel",
          "",
          "1. Smelt smøret, tilsett melken og varm til ca. 37 grader.",
          "2. Rør gjæren ut i litt av væsken, bland alt til en smidig deig.",
          "3. La heve til dobbel størrelse, ca. 45 minutter.",
          "4. Kjevle ut, smør på fyllet, rull sammen og skjær i skiver.",
          "5. Etterhev 30 minutter, pensle med egg og strø over perlesukker.",
          "6. Stekes på 225 °C i 8–10 minutter.",
          "",
          "Tips: bruk fersk kardemomme, knust i morter."},
         false},
        {"oppskrift-skolebrod",
         {"SKOLEBRØD MED VANILJEKREM OG KOKOS", "",
          "Bruk bolledeigen fra kanelbolleoppskriften (halv porsjon).", "",
          "Vaniljekrem: 5 dl melk, 4 eggeplommer, 75 g sukker, 40 g maisenna, 1 vaniljestang.",
          "Glasur: 300 g melis, 2-3 ss vann. Pynt: 150 g kokos.", "",
          "Form 20 boller, lag en grop i midten og fyll med vaniljekrem.",
          "Stekes på 220 °C i 10 minutter. Avkjøl på rist.",
          "Pensle kanten med glasur og dypp i kokos.", "",
          "Holdbarhet: samme dag. Selges ikke dagen etter."},
         true},
        {"oppskrift-grovbrod",
         {"GROVBRØD MED SOLSIKKEKJERNER (4 brød)", "", "  1 kg sammalt hvete, grov",
          "  500 g hvetemel", "  200 g solsikkekjerner", "  50 g gjær", "  1,2 l lunkent vann",
          "  1 ss salt", "  2 ss olje", "",
          "Elt deigen i maskin i 10 minutter. Hev 1 time under plast.",
          "Form fire brød, legg i smurte former og etterhev 30 minutter.",
          "Stekes nederst i ovnen på 200 °C i 50 minutter.",
          "Brødet er ferdig når det låter hult når du banker under bunnen."},
         false},
        {"oppskrift-krumkaker",
         {"KRUMKAKER TIL JUL (ca. 30 stk)", "", "  4 egg", "  250 g sukker", "  250 g smeltet smør",
          "  250 g hvetemel", "  1 ts kardemomme", "",
          "Pisk egg og sukker lett. Rør inn smør, mel og kardemomme.",
          "Stek i varmt krumkakejern, ca. 1 ss røre per kake.",
          "Rull kakene rundt krumkakepinnen mens de er varme.",
          "Oppbevares tørt i blikkboks. Serveres med multekrem."},
         true},
        {"oppskrift-lefse",
         {"MYKE LEFSER (ca. 20 stk)", "", "  1 l kefir", "  200 g sukker", "  150 g smør",
          "  2 ts natron", "  2 ts hjortetakksalt", "  ca. 1,3 kg hvetemel", "",
          "Bland alt til en fast deig. Kjevle tynt og stek på takke.",
          "Smør med smør, sukker og kanel. Brett og pakk i plast."},
         false},
        {"personalmote",
         {"REFERAT FRA PERSONALMØTE I BAKERIET", "", "Sted: pauserommet, Storgata 12",
          "Til stede: Kari, Ola, Sølvi, Ingrid, Håkon", "Referent: Ingrid Sæther", "",
          "Sak 1: Ny arbeidsplan for helgene",
          "  Lørdagsvaktene starter kl. 05.00 fra neste måned. Ola lager forslag.",
          "Sak 2: Steinovnen", "  Service er bestilt. Ovnen er ute av drift tirsdag.",
          "Sak 3: Julemarkedet",
          "  Vi stiller med pepperkaker, krumkaker og kransekake. Sølvi har ansvaret.",
          "Sak 4: Eventuelt", "  Ønske om ny kaffemaskin på pauserommet. Tas opp med Kari.", "",
          "Neste møte: første mandag i måneden."},
         true},
        {"motereferat-verksted",
         {"REFERAT: OPPSTARTSMØTE FOR NYTT VERKSTED", "",
          "Verkstedet i Sagveien 4 tas i bruk til service på ovner og kjøledisker.",
          "Trond Strøm er verkstedleder. Bjørn Æsøy har ansvar for servicebilen.", "",
          "Innkjøp: arbeidsbenk, skrustikke, verktøykasse, kappsag.",
          "Budsjett: 85 000 kr eks. mva.", "", "Frister:", "  - verktøy bestilt innen fredag",
          "  - HMS-rutiner skrevet innen to uker"},
         false},
        {"hms-kappsag",
         {"HMS: SIKKER BRUK AV KAPPSAG OG BÅNDSAG", "",
          "1. Bruk alltid vernebriller og hørselvern.",
          "2. Sjekk at vernet på sagbladet fungerer før bruk.",
          "3. Hold hendene minst 15 cm fra bladet. Bruk skyvestokk.",
          "4. Ikke bruk løstsittende klær, smykker eller hansker ved saging.",
          "5. Slå av maskinen og vent til bladet står stille før du rydder.", "",
          "Avvik meldes til verkstedleder samme dag.",
          "Nødnummer: brann 110, politi 112, ambulanse 113."},
         true},
        {"hms-allergener",
         {"ALLERGENER I VÅRE PRODUKTER", "", "Produkt             Allergener",
          "Grovbrød            gluten (hvete), kan inneholde spor av nøtter",
          "Kneippbrød          gluten (hvete)", "Kanelbolle          gluten, melk, egg",
          "Skolebrød           gluten, melk, egg", "Kransekake          mandler, egg",
          "Krumkaker           gluten, melk, egg", "",
          "Spør alltid kunden om allergier ved bestilling av kaker."},
         false},
        {"rutine-apning",
         {"RUTINE FOR ÅPNING AV BUTIKKEN", "", "05.00  Slå på steinovnen og kjølediskene.",
          "05.15  Sjekk temperaturlogg (kjøl under 4 °C).", "06.30  Fyll brødhyllene.",
          "06.45  Start kaffemaskinen og tell opp kassen (2 000 kr i veksel).",
          "07.00  Lås opp døren og slå på skiltet.", "",
          "Ved feil på ovnen: ring Trond på internnummer 305."},
         true},
        {"lonnsoversikt",
         {"LØNNSJUSTERING 2024 – FORTROLIG", "", "Generelt tillegg: 5,2 %",
          "Lærlinger: trinnvis etter avtale.", "Ny sats for nattarbeid: 62 kr/time.", "",
          "Individuelle tillegg avtales i medarbeidersamtalen.",
          "Dokumentet skal ikke deles utenfor ledergruppen."},
         false},
        {"velkommen",
         {"VELKOMMEN SOM NY ANSATT I KVERNSTAD DEMO AS", "",
          "Vi er et lite bakeri med kafé i Storgata og et serviceverksted i Sagveien.",
          "Første dag møter du kl. 07.00 hos Kari Nordmann.", "",
          "Du får arbeidstøy, nøkkelkort og en gjennomgang av HMS-rutinene.",
          "Spørsmål? Ring sentralbordet på 22 00 12 00."},
         false},
        {"hms-risikovurdering",
         {"RISIKOVURDERING: MEL OG STØV I BAKERIET", "",
          "Fare: innånding av melstøv kan gi bakerastma.",
          "Tiltak: avsug over eltemaskinen, rolig tømming av melsekker, støvmaske ved rengjøring.",
          "Ansvarlig: Kari Nordmann. Neste gjennomgang: om ett år."},
         true},
        {"prisliste",
         {"Varenr;Vare;Enhet;Pris inkl. mva", "B-100;Grovbrød med solsikkekjerner;stk;49,90",
          "B-101;Kneippbrød;stk;39,50", "B-110;Rundstykker, grove (6 stk);pk;45,00",
          "B-120;Surdeigsbrød;stk;64,50", "K-200;Bløtkake, 12 biter;stk;449,00",
          "K-201;Kransekake, 18 ringer;stk;895,00", "K-210;Kanelbolle;stk;24,50",
          "K-211;Skolebrød;stk;27,50", "K-220;Wienerkringle;kg;189,50"},
         true},
        {"timeliste",
         {"Ansatt;Man;Tir;Ons;Tor;Fre;Lør;Sum", "Ola Bakken;7,5;7,5;7,5;7,5;7,5;0;37,5",
          "Sølvi Håland;6;6;0;6;6;5;29", "Håkon Løvås;7,5;7,5;7,5;7,5;4;0;34",
          "Trond Strøm;8;8;8;8;5,5;0;37,5"},
         false},
        {"varetelling",
         {"Varenr,Vare,Antall,Plassering", "V-300,Hammer 500 g,15,Hylle A1",
          "V-301,Fastnøkkelsett 8-19 mm,6,Hylle A2", "V-310,Håndsag 550 mm,4,Vegg",
          "V-320,Skrutrekkersett 6 deler,0,Hylle A3", "V-340,\"Verktøykasse, rød\",3,Gulv",
          "E-410,\"Gavebånd, rødt\",500,Lager (meter)"},
         false},
    };
    return files;
}

// Linear search by exact key. A miss throws std::out_of_range with the key in the message rather
// than returning a default.
const TextFile& TextFileByKey(const std::string& key) {
    for (const TextFile& file : TextFiles())
        if (file.key == key) return file;
    throw std::out_of_range("no text file " + key);
}

namespace {

// Left and right margins in points. With the 595-point A4 width set in Build, 539 leaves the same
// 56 points on the right as on the left.
constexpr double kLeft = 56;
constexpr double kRight = 539;

// Draws the company name, the address line and a rule across the margins, then the heading.
// Returns 700, the baseline where the body starts, 30 points below the heading.
double Letterhead(PdfPage& page, const std::string& heading) {
    page.Text(kLeft, 790, 18, true, "Kvernstad Demo AS");
    page.Text(kLeft, 774, 9, false,
              "Storgata 12, 0155 Oslo  •  Org.nr. 912 345 678 MVA  •  post@kvernstad-demo.no");
    page.Line(kLeft, 766, kRight, 766, 0.8);
    page.Text(kLeft, 730, 15, true, heading);
    return 700;
}

// Formats with two decimals, then inserts a space before each group of three whole digits counted
// from the right and swaps the dot for a comma. 1234.5 gives "1234.50" and then "1 234,50"; 999
// gives "999,00".
std::string Amount(double value) {
    // Norwegian form: space between thousands, decimal comma.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string digits = buffer;
    const std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // (size − i) % 3 == 0 holds where a multiple of three digits remains to the right. With
        // "1234" that happens only at i = 1.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ' ';
        grouped += whole[i];
    }
    return grouped + "," + digits.substr(dot + 1);
}

// Whole numbers without decimals, others with a decimal comma ("3,5").
std::string Quantity(double value) {
    char buffer[32];
    // %g drops trailing zeros and uses at most six significant digits: 120 gives "120" and 3.5
    // gives "3,5".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    std::string text = buffer;
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

// One invoice row. Invoice computes the row amount as quantity × price.
struct InvoiceLine {
    std::string text;
    double quantity;
    std::string unit;
    double price;
};

// Draws a full invoice: the letterhead, a customer block, a fixed right-hand column of invoice
// data, a table of lines, and totals with 15 % VAT. It then builds the PDF with a title made from
// the number and the customer.
std::string Invoice(int number, const std::string& customer,
                    const std::vector<std::string>& address, const std::string& date,
                    const std::vector<InvoiceLine>& lines) {
    PdfPage page;
    double y = Letterhead(page, "Faktura " + std::to_string(number));
    page.Text(kLeft, y, 11, true, customer);
    // Each address line goes 14 points below the previous one. y -= 14 runs before the call, so
    // the first line sits just under the customer name.
    for (const std::string& line : address) page.Text(kLeft, y -= 14, 11, false, line);
    // The right column is placed at fixed heights from 700 down in 14-point steps, regardless of
    // how many address lines there are.
    page.Text(360, 700, 10, false, "Fakturadato: " + date);
    page.Text(360, 686, 10, false, "Forfall: 14 dager");
    page.Text(360, 672, 10, false, "Kontonr.: 1234.56.78903");
    // The KID is the invoice number with "07" appended, so 10412 gives 1041207.
    page.Text(360, 658, 10, false, "KID: " + std::to_string(number) + "07");

    // The table starts at a fixed height. The grey box starts 5 points below the header baseline
    // and is 18 points tall, so it covers the header text.
    y = 600;
    page.GreyBox(kLeft, y - 5, kRight - kLeft, 18);
    page.Text(kLeft + 4, y, 10, true, "Vare");
    // Number columns are right-aligned at x = 330, x = 450 and the right margin minus 4; the text
    // and unit columns are left-aligned.
    page.TextRight(330, y, 10, true, "Antall");
    page.Text(340, y, 10, true, "Enhet");
    page.TextRight(450, y, 10, true, "Pris");
    page.TextRight(kRight - 4, y, 10, true, "Beløp");
    double net = 0;
    for (const InvoiceLine& line : lines) {
        y -= 18;
        // net sums the unrounded row amounts. Each amount is rounded only when it is printed.
        const double sum = line.quantity * line.price;
        net += sum;
        page.Text(kLeft + 4, y, 10, false, line.text);
        page.TextRight(330, y, 10, false, Quantity(line.quantity));
        page.Text(340, y, 10, false, line.unit);
        page.TextRight(450, y, 10, false, Amount(line.price));
        page.TextRight(kRight - 4, y, 10, false, Amount(sum));
    }
    y -= 12;
    page.Line(300, y, kRight, y, 0.5);
    // For faktura-10413: 80 × 21.30 = 1704, 60 × 23.90 = 1434 and 2 × 129.50 = 259 give a net of
    // 3397, VAT of 509.55 and a total printed as "3 906,55".
    const double vat = net * 0.15;
    page.Text(300, y -= 16, 10, false, "Sum eks. mva");
    page.TextRight(kRight - 4, y, 10, false, Amount(net));
    page.Text(300, y -= 16, 10, false, "Mva 15 % (næringsmidler)");
    page.TextRight(kRight - 4, y, 10, false, Amount(vat));
    page.Text(300, y -= 18, 11, true, "Å betale (kr)");
    page.TextRight(kRight - 4, y, 11, true, Amount(net + vat));
    // The footer sits at a fixed 120 points from the bottom, whatever the table's length.
    page.Paragraph(kLeft, 120, 9,
                   {"Ved for sen betaling beregnes forsinkelsesrente etter loven.",
                    "Spørsmål om fakturaen? Ring 22 00 12 00 eller svar på e-posten."});
    // The title contains an en dash, which reaches the PDF information through UTF-16 rather than
    // Windows-1252.
    return page.Build("Faktura " + std::to_string(number) + " – " + customer);
}

// A plain page: the letterhead with the title as heading, then the body lines at 11 points from y
// = 700. The title also becomes the document title.
std::string Letter(const std::string& title, const std::vector<std::string>& body) {
    PdfPage page;
    const double y = Letterhead(page, title);
    page.Paragraph(kLeft, y, 11, body);
    return page.Build(title);
}

}  // namespace

// Maps each pdf: key of the document list to generated file bytes. Each call builds the PDF anew,
// and the same key always gives the same bytes.
std::string PdfByKey(const std::string& key) {
    // Invoice lines are given as {text, quantity, unit, price}. Quantities may be fractional, as
    // the 3.5 kg line shows, and are then printed with a decimal comma.
    if (key == "faktura-10412")
        return Invoice(10412, "Hotell Fjordgløtt AS", {"Strandveien 3", "6900 Florø"}, "02.04.2024",
                       {{"Rundstykker, grove", 120, "stk", 6.50},
                        {"Grovbrød med solsikkekjerner", 20, "stk", 43.40},
                        {"Wienerkringle", 3.5, "kg", 164.80},
                        {"Levering med varebil", 1, "stk", 250.00}});
    if (key == "faktura-10413")
        return Invoice(10413, "Kafé Måken", {"Bryggen 7", "5003 Bergen"}, "09.04.2024",
                       {{"Kanelbolle", 80, "stk", 21.30},
                        {"Skolebrød", 60, "stk", 23.90},
                        {"Kakeeske 30x30 cm", 2, "pk", 129.50}});
    if (key == "faktura-10414")
        return Invoice(10414, "Ålesund Catering AS", {"Kongens gate 21", "6002 Ålesund"},
                       "16.04.2024",
                       {{"Kransekake, 18 ringer", 2, "stk", 778.30},
                        {"Bløtkake, 12 biter", 5, "stk", 390.40},
                        {"Krumkaker", 12, "pk", 77.40}});
    // Letter body lines are printed as given: leading spaces indent, empty strings leave a blank
    // line, and nothing is wrapped, so each line must fit within the margins by itself.
    if (key == "kontrakt-leie")
        return Letter("Leieavtale for verkstedlokale",
                      {"Utleier: Sagbruket Eiendom AS, Sagveien 1, 0459 Oslo",
                       "Leietaker: Kvernstad Demo AS, Storgata 12, 0155 Oslo",
                       "",
                       "1. Leieobjekt",
                       "    Verkstedlokale på 140 m² i Sagveien 4, med port og parkering.",
                       "2. Leietid",
                       "    Fem år fra 1. mai. Oppsigelsestid seks måneder.",
                       "3. Leie",
                       "    14 500 kr per måned eks. mva, betales forskuddsvis.",
                       "    Leien reguleres årlig etter konsumprisindeksen.",
                       "4. Bruk",
                       "    Lokalet skal brukes til service på ovner, kjøledisker og verktøy.",
                       "5. Vedlikehold",
                       "    Leietaker holder lokalet rent og ryddig. Utleier tar ytre vedlikehold.",
                       "",
                       "",
                       "Oslo, 28. mars",
                       "",
                       "______________________          ______________________",
                       "for utleier                                for leietaker"});
    if (key == "kontrakt-levering")
        return Letter(
            "Avtale om levering av bakervarer",
            {"Mellom Kvernstad Demo AS (leverandør) og Hotell Fjordgløtt AS (kunde).", "",
             "Leverandøren leverer ferske bakervarer til hotellets frokost hver dag kl. 06.30.",
             "Bestillinger endres senest kl. 12.00 dagen før levering.", "",
             "Priser: etter gjeldende prisliste med 13 % rabatt.",
             "Betaling: faktura hver fjortende dag, 14 dagers forfall.",
             "Avtalen gjelder i ett år og fornyes automatisk om ingen sier den opp.", "",
             "Kontaktpersoner:", "    Kari Nordmann, Kvernstad Demo AS, tlf. 412 34 567",
             "    Øystein Lærum, Hotell Fjordgløtt AS, tlf. 934 56 781"});
    if (key == "hms-brannvern")
        return Letter("HMS-håndbok: brannvern og rømning",
                      {"Alle ansatte skal kjenne rømningsveiene og vite hvor slukkeutstyret står.",
                       "", "Slukkeutstyr:", "    • Pulverapparat ved steinovnen og i verkstedet",
                       "    • Brannteppe på kjøkkenet og i kafeen", "    • Brannslange i gangen",
                       "", "Ved brann:", "    1. Varsle alle i bygget og ring 110.",
                       "    2. Slukk om det er trygt. Lukk dører og vinduer.",
                       "    3. Gå ut og møt på oppsamlingsplassen ved parkeringen.", "",
                       "Brannøvelse holdes to ganger i året. Siste øvelse: mars.",
                       "Ansvarlig for brannvern: Trond Strøm, internnummer 305."});
    if (key == "styremote")
        return Letter(
            "Protokoll fra styremøte",
            {"Til stede: Åse Kvernstad (leder), Per Ås, Liv Grønli, Kari Nordmann (daglig leder)",
             "", "Sak 1/24  Regnskap for fjoråret",
             "    Regnskapet ble godkjent. Overskudd 412 000 kr.", "Sak 2/24  Nytt verksted",
             "    Styret godkjente leieavtalen for Sagveien 4.", "Sak 3/24  Ny varebil",
             "    Innkjøp av elektrisk varebil godkjent, ramme 520 000 kr.", "Sak 4/24  Utbytte",
             "    Styret foreslår 150 000 kr i utbytte.", "",
             "Protokollen er godkjent av alle styremedlemmene."});
    // The amounts in this offer are fixed text aligned with spaces, not computed like the invoice
    // totals.
    if (key == "tilbud-konfirmasjon")
        return Letter("Tilbud på kaker til konfirmasjon",
                      {"Takk for forespørselen! Vi tilbyr følgende til 40 gjester:", "",
                       "    2 bløtkaker med jordbær                          898,00 kr",
                       "    1 kransekake, 18 ringer, med flagg              895,00 kr",
                       "    40 skolebrød                                       1 100,00 kr",
                       "    Levering på lørdag før kl. 11                    250,00 kr", "",
                       "    Totalt inkl. mva                                   3 143,00 kr", "",
                       "Tilbudet gjelder i 30 dager. Gi beskjed om allergier ved bestilling.",
                       "Med vennlig hilsen", "Sølvi Håland, Kvernstad Demo AS"});
    // Any other key throws std::out_of_range, which reaches main through WriteDocuments and ends
    // the run with status 1.
    throw std::out_of_range("no PDF " + key);
}

}  // namespace demo
