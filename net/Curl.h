#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// libcurl's handle, declared here so users of this header need no <curl/curl.h>.
typedef void CURL;

namespace tavlesrv {

// One libcurl easy handle. The library is initialised once per process. Connections stay
// in the handle's cache between transfers until it is destroyed or Reset().
class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return m_handle.get(); }
    // Drops the cached connections and every option.
    void Reset();

private:
    struct Cleanup {
        void operator()(CURL* handle) const;
    };
    std::unique_ptr<CURL, Cleanup> m_handle;
};

// Progress of a transfer: bytes so far and the announced total (0: none announced).
// Returning false cancels the transfer.
using TransferProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// What a transfer gave back.
struct TransferResult {
    bool ok = false;
    bool cancelled = false;    // the progress callback asked to stop
    int curlCode = 0;          // CURLcode
    long status = 0;           // HTTP status or FTP reply code of the last answer
    std::string error;         // libcurl's text, empty when ok
    std::optional<std::time_t> lastModified;  // HTTP Last-Modified / FTP MDTM
    std::int64_t contentLength = -1;          // announced size; -1 when none
    std::int64_t bytes = 0;                   // body bytes moved
};

// Runs the transfer the handle is set up for. Downloaded bytes go to outFd (-1: none
// expected), uploaded bytes come from inFd (-1: no upload); progress counts the upload when
// there is one, else the download. Fills in the code, status, error and sizes.
TransferResult PerformTransfer(CurlHandle& curl, int outFd, int inFd,
                               const TransferProgress& progress);

// The HTTP client of the update download: Accept "text/html, */*", libcurl's own user agent,
// a read time-out (no byte for that long ends the transfer) set before every request.
// Redirects are followed, but never from https to plain http.
class HttpClient {
public:
    HttpClient();
    void SetReadTimeout(std::chrono::milliseconds timeout);
    // CA certificates for https; empty: the system's store.
    void SetCaBundle(std::string file) { m_caBundle = std::move(file); }
    // HEAD: the status, Last-Modified and Content-Length. An HTTP error status fails.
    TransferResult Head(const std::string& url);
    // GET into the open descriptor; the body streams to it as it arrives. An HTTP error
    // status fails before any body byte is written. A write error (disk full) fails.
    TransferResult Get(const std::string& url, int fd, const TransferProgress& progress);

private:
    void Prepare(const std::string& url);
    CurlHandle m_curl;
    std::chrono::milliseconds m_readTimeout{15000};
    std::string m_caBundle;
};

// The libcurl version text, for the benchmark's report.
std::string CurlVersionText();

}  // namespace tavlesrv
