#pragma once

#include <QString>
#include <QUrl>

namespace tavlesrv {

// What the web reader makes of an address typed into its box (or given on the command line):
// "http://" goes in front of text without "://". Only http, https and file addresses are
// opened; script addresses (javascript:, vbscript:) and data: are refused before anything
// else, so they never run in the reader.
struct TypedAddress {
    QString boxText;  // what the box shows afterwards (trimmed, "http://" put in front)
    QUrl url;         // the address to open; empty when error is set or nothing was typed
    QString error;    // why it is not opened, for the user

    static TypedAddress From(const QString& typed);
};

}  // namespace tavlesrv
