/*
 * Carries JSON requests and picture downloads from call to callback in two stages. Update pumps
 * the transfers; when one ends, its completion handler can queue a continuation, which EndOfFrame
 * later runs to decode and deliver. JSON requests take the queue whatever the transport result,
 * while a picture is queued only after a 200 answer and skips the network when its address is
 * cached. Queued steps hold a pointer to the client, so it must stay alive while they run.
 */
#include "http/http_client.h"

#include <exception>

#include "engine/base/guard.h"
#include "engine/base/log.h"

namespace Trelvani {
namespace {

// Longest answer text written to the log; the rest is cut after masking.
constexpr std::size_t kMaxLoggedAnswer = 64 * 1024;

// Masks before cutting, as a cut could split a secret so that it is no longer recognised. The
// number is the masked length before the cut: 70,000 bytes become the first 65,536 followed by
// "... (70000 bytes)".
std::string LoggedAnswer(const std::string& text) {
    std::string masked = engine::log::MaskSecrets(text);
    if (masked.size() > kMaxLoggedAnswer) {
        std::size_t total = masked.size();
        masked.resize(kMaxLoggedAnswer);
        masked += "... (" + std::to_string(total) + " bytes)";
    }
    return masked;
}

// The reason a request got no answer (a refused TLS certificate, a wrong host name, a timeout),
// as libcurl gives it.
void LogTransportFailure(const std::string& url, const std::string& reason) {
    engine::log::Warning("HTTP request failed: {} ({})", engine::log::MaskSecrets(url),
                         reason.empty() ? "no reason given" : reason);
}

}  // namespace

engine::Event<const std::string&, const std::string&, const std::string&> HttpClient::OnHttpError;

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

HttpRequest HttpClient::CreateApiRequest(const std::string& url, const std::string& method,
                                         const std::optional<std::string>& bodyText) {
    HttpRequest request;
    request.url = url;
    request.method = method;
    // No text, or an empty one: the request carries no bytes.
    request.body = bodyText.value_or(std::string());
    request.SetHeader("Accept", "application/json");
    request.SetHeader("Content-Type", "application/json");
    request.timeoutSeconds = _defaultTimeout;
    return request;
}

HttpRequest HttpClient::FormRequest(const std::string& url, std::shared_ptr<const HttpForm> form) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.form = std::move(form);  // the form encoder sets its own Content-Type
    request.timeoutSeconds = _defaultTimeout;
    return request;
}

void HttpClient::AddCredentials(HttpRequest& request, const CredentialHeader& header) {
    // Both headers or neither: a lone user name or token sends nothing.
    if (!header.username || !header.token) return;
    request.SetHeader("username", *header.username);
    request.SetHeader("token", *header.token);
}

void HttpClient::StartJsonRequest(HttpRequest request, Delivery deliver, HttpErrorCallback onError,
                                  bool isGet) {
    request.timeoutSeconds = _defaultTimeout;
    std::string url = request.url;
    // Start may call this handler before it returns when the transfer cannot be set up; queuing
    // the rest keeps the caller's callbacks out of the caller's own call even then.
    pump_.Start(request, [this, url = std::move(url), deliver = std::move(deliver),
                          onError = std::move(onError), isGet](HttpResponse&& response) mutable {
        if (response.transportFailed) LogTransportFailure(url, response.error);
        // The status is not examined: any answer body, or the empty text after a transport
        // failure, goes on to decoding once the frame has ended.
        endOfFrame_.push_back([this, url = std::move(url), text = std::move(response.body),
                               deliver = std::move(deliver), onError = std::move(onError),
                               isGet]() mutable {
            FinishJsonRequest(url, std::move(text), deliver, onError, isGet);
        });
    });
}

// deliver both decodes the text and calls the caller's callback, so an exception from either ends
// up here, and onError can follow a callback that had already begun.
void HttpClient::FinishJsonRequest(const std::string& url, std::string text,
                                   const Delivery& deliver, const HttpErrorCallback& onError,
                                   bool isGet) {
    engine::log::Info(engine::log::MaskSecrets(url));
    engine::log::Info("result " + LoggedAnswer(text));

    std::string message;
    std::string description;
    bool failed = false;
    try {
        deliver(text);
    } catch (const std::exception& e) {
        failed = true;
        message = e.what();
        // The exception's type alone decides the label: a DecodeError "x" gives "decoding failed:
        // x", another std::exception "callback failed: x".
        description =
            std::string(dynamic_cast<const jsonrec::DecodeError*>(&e) ? "decoding failed: "
                                                                      : "callback failed: ") +
            e.what();
    } catch (...) {
        failed = true;
        message = "unknown failure";
        description = message;
    }
    if (!failed) return;

    // What a callback throws is logged through the masking log like every other line.
    if (!isGet) {
        if (onError) engine::Guarded("HTTP error callback", [&] { onError("Connection Error"); });
        engine::log::Error("Error parsing http response!");
        engine::log::Error(engine::log::MaskSecrets(description));
    } else {
        if (onError)
            engine::Guarded("HTTP error callback", [&] { onError("Exception : " + message); });
        // Guarded apart from onError, so a throwing callback does not keep the report from the
        // subscribers.
        if (OnHttpError.Count() > 0) {
            engine::Guarded("HTTP error report", [&] {
                OnHttpError.Invoke(engine::log::MaskSecrets(url), engine::log::MaskSecrets(message),
                                   engine::log::MaskSecrets(description));
            });
        }
        engine::log::Error("Error parsing http response!");
    }
}

void HttpClient::SendHttpForImage(const std::string& url, std::shared_ptr<PictureTarget> image,
                                  std::function<void()> callback) {
    LoadPicture(url, std::move(image), std::move(callback), {});
}

// `decoder` empty: the client's own decoder.
void HttpClient::LoadPicture(const std::string& url, std::shared_ptr<PictureTarget> image,
                             std::function<void()> callback, PictureDecoder decoder) {
    engine::log::Info("Load image : " + engine::log::MaskSecrets(url));
    // A hit shows the picture and runs the callback before this call returns. Downloads under way
    // are not looked up, so two quick calls for one new address both fetch it.
    auto cached = _cachedImage.find(url);
    if (cached != _cachedImage.end()) {
        if (image && image->Exists()) image->Show(cached->second);
        if (callback) callback();
        engine::log::Info("Load image texture from cache");
        return;
    }
    HttpRequest request;
    request.url = url;
    request.method = "GET";
    request.timeoutSeconds = _defaultTimeout;
    request.followRedirects = true;
    pump_.Start(request, [this, url, image = std::move(image), callback = std::move(callback),
                          decoder = std::move(decoder)](HttpResponse&& response) mutable {
        if (response.transportFailed) LogTransportFailure(url, response.error);
        // With redirects followed, this is the status of the last answer. A 204 or 404 ends here
        // with nothing decoded or cached, so the next load asks again.
        if (response.status != 200 || response.transportFailed) {
            engine::log::Info("Image url not available");
            if (callback) callback();
            return;
        }
        endOfFrame_.push_back([this, url = std::move(url), image = std::move(image),
                               callback = std::move(callback), decoder = std::move(decoder),
                               bytes = std::move(response.body)]() {
            // The callback runs on every path, also when showing the picture fails.
            engine::Guarded("Showing a picture",
                            [&] { FinishPicture(url, image, bytes, decoder); });
            if (callback) callback();
        });
    });
}

// If the target is gone by now, the bytes are dropped undecoded and not cached; bytes that fail to
// decode are not cached either.
void HttpClient::FinishPicture(const std::string& url, const std::shared_ptr<PictureTarget>& image,
                               const std::string& bytes, const PictureDecoder& decoder) {
    if (!image || !image->Exists()) {
        engine::log::Info("Null image");
        return;
    }
    engine::log::Info("Image loaded");
    // The decoder passed with the call wins. decoder_ is read only now, so one set during the
    // download applies; with neither set the picture is null, as calling an empty std::function
    // would throw.
    const PictureDecoder& decode = decoder ? decoder : decoder_;
    PicturePtr picture = decode ? decode(bytes) : nullptr;
    if (!picture) {
        engine::log::Info("Texture null");
        return;
    }
    _cachedImage.emplace(url, picture);  // kept when the address is already there
    image->Show(picture);
}

void HttpClient::Update() { pump_.Pump(); }

void HttpClient::EndOfFrame() {
    if (endOfFrame_.empty()) return;
    std::deque<std::function<void()>> due;
    // Taking the whole queue first keeps the loop apart from new entries: a step queued while
    // these run waits for the next EndOfFrame.
    due.swap(endOfFrame_);
    for (auto& step : due) engine::Guarded("HTTP request step", step);
}

}  // namespace Trelvani
