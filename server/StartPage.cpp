/*
 * Writes the start page and the document search form through PageFile and returns each published
 * file for sending. Each page is written in order with WriteLine: PageHead first, then the body,
 * then PageFoot. Each call writes its page anew, so a changed company setting shows on the next
 * call.
 */
#include "server/StartPage.h"

#include <string>

#include "server/HtmlText.h"
#include "server/PageFile.h"

namespace tavlesrv {

SendableFile BuildStartPage(const PageRoots& roots, const SettingsStore& store) {
    PageFile page(roots.DataRoot + "index.html");
    const std::string company = store.GetSetting("Firma_Navn");
    // The head and the body form one line: no line end after "<body>" on this page.
    std::string line = PageHead(company);
    line +=
        "<div class=\"header\"><img class=\"fullimage\" src=\"netbar.png\" alt=\"Kvernstad\">"
        "<div class=\"leftdiv\">Kvernstad "
        "11\u215E"
        "<br><br>";
    // The company name is escaped before it enters the body, so any markup in the setting shows as
    // text.
    line += HtmlEscape(company);
    line +=
        "</div></div><div>"
        "<div class=\"button\"><a href=\"/contactlist\"><img src=\"contact.png\"><br>Kontakter"
        "</a></div>"
        "<div class=\"button\"><a href=\"/documentlist\"><img src=\"document.png\"><br>"
        "Dokumenter</a></div>"
        "<div class=\"button\"><a href=\"/productlist\"><img src=\"product.png\"><br>Lagerliste"
        "</a></div>"
        "<div class=\"button\"><a href=\"/album\"><img src=\"album.png\"><br>Album</a></div>"
        "</div>";
    page.WriteLine(line);
    page.WriteLine(PageFoot);
    return page.Publish();
}

SendableFile BuildSearchForm(const PageRoots& roots) {
    PageFile page(roots.DataRoot + "finddocuments.html");
    page.WriteLine(PageHead("Kvernstad Dokument"));
    page.WriteLine("<div class=\"doclistheader\">Dokuments\u00F8k</div>");
    // Bare CR characters split the form's parts inside this one written line.
    page.WriteLine(
        "<form name=\"q_resource\" id=\"q_resource\" method=\"post\" action=\"?\">\r"
        "<label>Leit etter:<br> <input name=\"text\" type=\"text\" id=\"text\" size=\"20\" "
        "value=\"\"></label>\r"
        "<input type=\"submit\" name=\"Submit\" value=\"Vis\"><br><br>"
        "<label>Dager:<br> <input name=\"days\" type=\"text\" id=\"days\" size=\"20\" "
        "value=\"\"></label>\r"
        "<br><br><label>Kode:<br> <input name=\"pwd\" type=\"text\" id=\"pwd\" size=\"20\" "
        "value=\"\"></label>\r"
        "<br><br><label>Brukernavn:<br> <input name=\"user\" type=\"text\" id=\"user\" "
        "size=\"20\" value=\"\"></label>\r"
        "<br><br><label>Passord:<br> <input name=\"password\" type=\"password\" id=\"password\" "
        "size=\"20\" value=\"\"></label>\r"
        "</form>");
    page.WriteLine(PageFoot);
    return page.Publish();
}

}  // namespace tavlesrv
