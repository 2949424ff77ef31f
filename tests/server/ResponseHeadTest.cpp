#include "server/ResponseHead.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tavlesrv {
namespace {

TEST(ResponseHeadTest, WritesTheFieldsInTheOrderLastSet) {
    struct Case {
        const char* name;
        int status;
        unsigned version;
        std::function<void(ResponseHead&)> build;
        const char* text;
    };
    const Case cases[] = {
        {"plain", 200, 11,
         [](ResponseHead& head) {
             head.Set("Server", "tavlesrv");
             head.Set("Content-Type", "text/plain");
             head.SetKeepAlive(true);
             head.SetContentLength(27019);
         },
         "HTTP/1.1 200 OK\r\nServer: tavlesrv\r\nContent-Type: text/plain\r\n"
         "Content-Length: 27019\r\n\r\n"},
        // A field set again goes to the end with its new value, whatever its case.
        {"replaced", 200, 11,
         [](ResponseHead& head) {
             head.Set("Content-Type", "text/plain");
             head.Set("Server", "tavlesrv");
             head.Set("content-type", "text/html");
         },
         "HTTP/1.1 200 OK\r\nServer: tavlesrv\r\ncontent-type: text/html\r\n\r\n"},
        {"not modified", 200, 11,
         [](ResponseHead& head) {
             head.Set("Content-Type", "image/png");
             head.Set("Last-Modified", "Sun, 13 Dec 2026 16:42:41 GMT");
             head.SetStatus(304);
             head.Erase("CONTENT-TYPE");
         },
         "HTTP/1.1 304 Not Modified\r\nLast-Modified: Sun, 13 Dec 2026 16:42:41 GMT\r\n\r\n"},
        {"closing 1.1", 404, 11, [](ResponseHead& head) { head.SetKeepAlive(false); },
         "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"},
        {"kept 1.0", 206, 10, [](ResponseHead& head) { head.SetKeepAlive(true); },
         "HTTP/1.0 206 Partial Content\r\nConnection: keep-alive\r\n\r\n"},
        {"closing 1.0", 416, 10, [](ResponseHead& head) { head.SetKeepAlive(false); },
         "HTTP/1.0 416 Range Not Satisfiable\r\n\r\n"},
        {"unknown status", 299, 11, [](ResponseHead&) {}, "HTTP/1.1 299 <unknown-status>\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseHead head(c.status, c.version);
        c.build(head);
        EXPECT_EQ(head.Text(), c.text);
    }
}

}  // namespace
}  // namespace tavlesrv
