/*
 * Runs HTTP requests as libcurl easy handles on one multi handle. Start turns a request into a
 * Transfer, which owns the buffers libcurl points at, and files it under its easy handle. Pump
 * drives the transfers, takes the finished ones out of the map and then hands each HttpResponse to
 * its Done callback. Transfers advance only inside Pump, so it has to be called repeatedly. The
 * map, the multi handle and the CA setting are used without locks, so calls must not overlap.
 */
#include "http/curl_pump.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>
#include <vector>

#include <openssl/ssl.h>
#include "engine/base/guard.h"
#include "engine/base/log.h"

namespace Trelvani {
namespace {

// CURLOPT_SSL_CTX_FUNCTION: adds the CA file of the caFile setting to the context's store.
CURLcode AddCaToContext(CURL*, void* sslCtx, void* caFile) {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    if (SSL_CTX_load_verify_locations(ctx, static_cast<const char*>(caFile), nullptr) != 1) {
        engine::log::Warning("caFile could not be loaded");
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

}  // namespace

namespace {

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Drops CR, LF and NUL, so a name or value cannot begin a second header line or be cut short as a
// C string: "a\r\nb" becomes "ab".
std::string Clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    return out;
}

}  // namespace

std::string HeaderLine(std::string_view name, std::string_view value) {
    std::string n = Clean(name);
    std::string v = Clean(value);
    // libcurl takes "Name;" as a header with an empty value, while "Name:" would remove the
    // header. A value made up only of dropped characters counts as empty too.
    if (v.empty()) return n + ";";
    return n + ": " + v;
}

void HttpRequest::SetHeader(std::string_view name, std::string_view value) {
    for (Header& h : headers) {
        // The lengths are compared first because std::equal reads name.size() characters from
        // h.name. A match keeps its place and spelling: setting "accept" after "Accept" changes
        // only the value.
        if (h.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), h.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            h.value = std::string(value);
            return;
        }
    }
    headers.push_back(Header{std::string(name), std::string(value)});
}

const std::string* HttpRequest::FindHeader(std::string_view name) const {
    for (const Header& h : headers)
        if (h.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), h.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &h.value;
    return nullptr;
}

// Held by unique_ptr so its address stays the same when ownership passes from the map to Pump;
// libcurl keeps raw pointers to the error buffer, the request body and the object itself.
struct CurlPump::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string requestBody;
    std::string caFile;  // the extra CA of this transfer (the setting may change meanwhile)
    std::string answer;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};
    Done done;

    // The easy handle must have left the multi handle before this runs.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);  // before the mime it refers to
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        // Tested before appending, so exactly 16 MiB (16,777,216 bytes) still passes, and one byte
        // more ends the transfer with nothing of that chunk stored.
        if (t->answer.size() + n > kMaxBodyBytes) {
            t->tooLarge = true;
            return 0;  // ends the transfer with CURLE_WRITE_ERROR
        }
        t->answer.append(data, n);
        return n;
    }
};

CurlPump::CurlPump() {
    GlobalInitOnce();
    multi_ = curl_multi_init();
}

CurlPump::~CurlPump() {
    // Each easy handle leaves the multi handle before its Transfer frees it, and the multi handle
    // goes last.
    for (auto& [easy, t] : transfers_) curl_multi_remove_handle(multi_, easy);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(multi_);
}

// The request is only read during the call. If the transfer cannot be created or added, done runs
// before Start returns, so a caller must be ready for it by then.
void CurlPump::Start(const HttpRequest& request, Done done) {
    auto t = std::make_unique<Transfer>();
    t->done = std::move(done);
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    if (e == nullptr || multi_ == nullptr) {
        HttpResponse r;
        r.transportFailed = true;
        r.error = "cannot create a transfer";
        if (t->done) t->done(std::move(r));
        return;
    }
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (caFile_ && !caFile_->empty()) {
        // The extra CA joins the system's trusted ones (libcurl has loaded them into the
        // context before it calls back).
        t->caFile = *caFile_;
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddCaToContext);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t->caFile.c_str());
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);

    if (request.form) {
        t->mime = curl_mime_init(e);
        for (const HttpForm::Part& p : request.form->Parts()) {
            curl_mimepart* part = curl_mime_addpart(t->mime);
            curl_mime_name(part, p.name.c_str());
            curl_mime_data(part, p.data.data(), p.data.size());
            if (p.fileName) curl_mime_filename(part, p.fileName->c_str());
            if (!p.mimeType.empty()) curl_mime_type(part, p.mimeType.c_str());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
    } else if (request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        t->requestBody = request.body.value_or(std::string());
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // With the size given, NUL bytes in the body are sent too, and an absent body goes out as
        // zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->requestBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.c_str());
        if (request.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    for (const HttpRequest::Header& h : request.headers)
        t->headers = curl_slist_append(t->headers, HeaderLine(h.name, h.value).c_str());
    // The body goes out at once, without waiting for "100 Continue".
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
        HttpResponse r;
        r.transportFailed = true;
        r.error = "cannot start the transfer";
        if (t->done) t->done(std::move(r));
        return;
    }
    transfers_.emplace(e, std::move(t));
}

void CurlPump::Pump() {
    if (transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);

    // Callbacks wait until the message loop is over, because they may call Start and so change the
    // map and the multi handle the loop works on.
    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> finished;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        // Read now: removing the handle below makes the message invalid.
        CURLcode result = msg->data.result;
        auto it = transfers_.find(easy);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        curl_multi_remove_handle(multi_, easy);

        HttpResponse r;
        // Filled for failures too: an answer that grows too large after a 200 has status 200 and
        // transportFailed set, so the status alone does not prove success.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        if (result == CURLE_OK) {
            r.body = std::move(t->answer);
        } else {
            r.transportFailed = true;
            // The size limit comes first, since libcurl would only report a write error; next its
            // detailed text, then the general one for the code.
            r.error = t->tooLarge ? "answer too large"
                                  : (t->error[0] ? std::string(t->error)
                                                 : std::string(curl_easy_strerror(result)));
        }
        finished.emplace_back(std::move(t), std::move(r));
    }

    for (auto& entry : finished) {
        Transfer& t = *entry.first;
        if (!t.done) continue;
        engine::Guarded("HTTP completion handler", [&] { t.done(std::move(entry.second)); });
    }
}

}  // namespace Trelvani
