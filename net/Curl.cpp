/*
 * Wraps libcurl's easy interface for streaming HTTP transfers to and from file descriptors.
 * PerformTransfer hands one TransferState to three callbacks: body bytes are written to the output
 * descriptor, upload bytes are read from the input descriptor, and progress goes to the caller.
 * When the transfer ends, it reads the status, file time and sizes back from the handle.
 * HttpClient::Prepare resets its handle before every request and sets the redirect, TLS and
 * time-out options that Head and Get then build on.
 */
#include "net/Curl.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <algorithm>
#include <new>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/FileIO.h"

namespace tavlesrv {

namespace {

void GlobalInit() {
    static std::once_flag once;
    // call_once makes curl_global_init run once per process, even when the first handles are
    // created on several threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr long kTransferBufferSize = 512 * 1024;
constexpr std::int64_t kWritebackStep = 4 * 1024 * 1024;

// Lives on PerformTransfer's stack and reaches every callback through libcurl's user pointer, so
// it must not outlive curl_easy_perform.
struct TransferState {
    int outFd = -1;
    int inFd = -1;
    const TransferProgress* progress = nullptr;
    bool cancelled = false;
    bool writeFailed = false;
    std::int64_t written = 0;
    std::int64_t writebackFrom = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const size_t length = size * count;
    // With no output descriptor, the body is accepted and dropped, and written stays 0.
    if (state->outFd < 0) return length;
    // Here a true result from WriteAll counts as a failed write.
    if (WriteAll(state->outFd, std::string_view(data, length))) {
        state->writeFailed = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    state->written += static_cast<std::int64_t>(length);
    // The disk starts on what has arrived while the rest is still coming, so the final
    // fsync finds little left to do.
    if (state->written - state->writebackFrom >= kWritebackStep) {
        ::sync_file_range(state->outFd, state->writebackFrom, state->written - state->writebackFrom,
                          SYNC_FILE_RANGE_WRITE);
        // With 512 KiB writes, the eighth one brings written to 4 MiB; bytes 0 to 4 MiB are queued
        // for writeback and the next range starts there.
        state->writebackFrom = state->written;
    }
    return length;
}

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    for (;;) {
        const ssize_t got = ::read(state->inFd, buffer, size * count);
        // A return of 0 at end of file tells libcurl the upload body is finished.
        if (got >= 0) return static_cast<size_t>(got);
        // A read interrupted by a signal is retried; any other error aborts the upload.
        if (errno != EINTR) return CURL_READFUNC_ABORT;
    }
}

int Progress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
             curl_off_t uploadNow) {
    auto* state = static_cast<TransferState*>(user);
    // No callback means the transfer always continues.
    if (state->progress == nullptr || !*state->progress) return 0;
    // Which counters are reported depends only on whether an upload descriptor was given.
    const bool upload = state->inFd >= 0;
    const std::int64_t done = upload ? uploadNow : downloadNow;
    const std::int64_t total = upload ? uploadTotal : downloadTotal;
    if ((*state->progress)(done, total)) return 0;
    state->cancelled = true;
    return 1;  // aborts the transfer
}

}  // namespace

void CurlHandle::Cleanup::operator()(CURL* handle) const { curl_easy_cleanup(handle); }

CurlHandle::CurlHandle() {
    GlobalInit();
    m_handle.reset(curl_easy_init());
    if (!m_handle) throw std::bad_alloc();
}

CurlHandle::~CurlHandle() = default;

// The old handle goes to curl_easy_cleanup through the unique_ptr, closing its cached connections.
// If the new init fails, the handle is left null and bad_alloc is thrown.
void CurlHandle::Reset() {
    m_handle.reset(curl_easy_init());
    if (!m_handle) throw std::bad_alloc();
}

TransferResult PerformTransfer(CurlHandle& curl, int outFd, int inFd,
                               const TransferProgress& progress) {
    CURL* handle = curl.get();
    TransferState state;
    state.outFd = outFd;
    state.inFd = inFd;
    state.progress = &progress;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
    if (inFd >= 0) {
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadUpload);
        curl_easy_setopt(handle, CURLOPT_READDATA, &state);
    }
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
    // An empty progress function switches the callback off entirely, as Head does by passing {}.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, progress ? 0L : 1L);
    // Large buffers: fewer callbacks and system calls per megabyte.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kTransferBufferSize);
    curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, kTransferBufferSize);
    // A window thread has no business with SIGPIPE or alarm-based resolver time-outs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

    const CURLcode code = curl_easy_perform(handle);
    // errorText is a local array, so libcurl must stop pointing at it before this frame ends.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    TransferResult result;
    result.curlCode = code;
    result.ok = code == CURLE_OK;
    result.cancelled = state.cancelled;
    result.bytes = state.written;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    curl_off_t fileTime = -1;
    // libcurl reports -1 when the server gave no time, so lastModified stays empty then.
    if (curl_easy_getinfo(handle, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK && fileTime >= 0)
        result.lastModified = static_cast<std::time_t>(fileTime);
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        result.contentLength = length;
    if (!result.ok) {
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        // A disk write failure replaces libcurl's generic write-error text.
        if (state.writeFailed) result.error = "the local file could not be written";
    }
    return result;
}

HttpClient::HttpClient() = default;

void HttpClient::SetReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

void HttpClient::Prepare(const std::string& url) {
    CURL* handle = m_curl.get();
    // Clears options left from the previous request, such as NOBODY from Head, while libcurl keeps
    // the cached connections.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // An https address stays https through its redirects: a downgrade would let anyone on
    // the way hand us a file of their own.
    const bool secure = url.size() >= 8 && curl_strnequal(url.c_str(), "https://", 8);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    if (!m_caBundle.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, m_caBundle.c_str());
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, curl_version());
    // The header list is built once per process and shared by every request; libcurl only reads it
    // during a transfer.
    static curl_slist* const accept = curl_slist_append(nullptr, "Accept: text/html, */*");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, accept);
    // The read time-out: the transfer ends when no byte arrived for that long.
    const long seconds = std::max<long>(1, static_cast<long>((m_readTimeout.count() + 999) / 1000));
    // The read time-out is rounded up to whole seconds with a minimum of 1: 15000 ms gives 15,
    // 1500 ms gives 2, and 0 ms gives 1.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_readTimeout.count()));
}

TransferResult HttpClient::Head(const std::string& url) {
    Prepare(url);
    curl_easy_setopt(m_curl.get(), CURLOPT_NOBODY, 1L);
    return PerformTransfer(m_curl, -1, -1, {});
}

TransferResult HttpClient::Get(const std::string& url, int fd, const TransferProgress& progress) {
    Prepare(url);
    curl_easy_setopt(m_curl.get(), CURLOPT_HTTPGET, 1L);
    return PerformTransfer(m_curl, fd, -1, progress);
}

std::string CurlVersionText() { return curl_version(); }

}  // namespace tavlesrv
