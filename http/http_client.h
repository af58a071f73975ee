#pragma once
// The REST request layer: POST and GET requests whose JSON answers are decoded into the record
// the caller names, and picture downloads with an in-memory cache. Driven by two calls per frame
// on the main thread: Update() advances the transfers, EndOfFrame() finishes the requests whose
// answers arrived during the frame (logging, decoding, callbacks). Callbacks therefore always run
// on the main thread, after the end of the frame in which the answer arrived. HttpManager is the
// process-wide component that owns one of these and pumps it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/base/event.h"
#include "engine/core/weak.h"
#include "http/curl_pump.h"
#include "http/http_request.h"
#include "http/json_record.h"

namespace engine {
class Image;
}

namespace Trelvani {

// A decoded picture, as the image element shows it. The engine adapter derives from this.
class DecodedPicture {
public:
    virtual ~DecodedPicture() = default;
};
using PicturePtr = std::shared_ptr<DecodedPicture>;

// Where a downloaded picture goes: a weak handle on an image element.
class PictureTarget {
public:
    virtual ~PictureTarget() = default;
    // False once the image element was destroyed.
    virtual bool Exists() const = 0;
    virtual void Show(const PicturePtr& picture) = 0;
};

// Decodes downloaded bytes into a picture; null when the bytes are not a picture.
using PictureDecoder = std::function<PicturePtr(std::string_view bytes)>;

template <class T>
using HttpCallback = std::function<void(jsonrec::Answer<T>)>;
using HttpErrorCallback = std::function<void(const std::string&)>;

class HttpClient {
public:
    // Time-out of every request, in seconds.
    static constexpr std::int32_t _defaultTimeout = 60;

    // Raised after a GET request failed in its guarded step, with the address, the failure's
    // message and its full description (secrets masked). The analytics manager subscribes
    // while it exists.
    static engine::Event<const std::string&, const std::string&, const std::string&> OnHttpError;

    HttpClient();
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Optional CA certificate file for servers signed by a private CA; verification stays on.
    void SetCaFile(std::optional<std::string> caFile) { pump_.SetCaFile(std::move(caFile)); }
    void SetPictureDecoder(PictureDecoder decoder) { decoder_ = std::move(decoder); }

    // Builds, without sending, a JSON request: the body serialized (absent: no bytes), the
    // "Accept" and "Content-Type" headers "application/json", the 60-second time-out.
    static HttpRequest CreateApiRequest(const std::string& url, const std::string& method,
                                        const std::optional<std::string>& bodyText);
    template <class Body>
    static HttpRequest CreateApiRequest(const std::string& url, const std::string& method,
                                        const Body& body) {
        return CreateApiRequest(url, method, SerializeBody(body));
    }

    // POST `body` (nullptr: none; an HttpForm or shared_ptr<HttpForm>: multipart; anything else:
    // its JSON) and decode the answer into T. Returns at once. `callback` receives the record,
    // `onError` "Connection Error"; either may be empty. The credential headers are sent when
    // both of its fields are present.
    template <class T, class Body = std::nullptr_t>
    void SendPostHttp(const std::string& url, const Body& body, HttpCallback<T> callback = {},
                      HttpErrorCallback onError = {},
                      const CredentialHeader& credentialHeader = {}) {
        HttpRequest request = BuildPost(url, body);
        AddCredentials(request, credentialHeader);
        StartJsonRequest(std::move(request), MakeDelivery<T>(std::move(callback)),
                         std::move(onError), /*isGet=*/false);
    }

    // GET `url` (no JSON or credential headers) and decode the answer into T. `onError`
    // receives "Exception : " followed by the failure's message.
    template <class T>
    void SendGetHttp(const std::string& url, HttpCallback<T> callback = {},
                     HttpErrorCallback onError = {}) {
        HttpRequest request;
        request.url = url;
        request.method = "GET";
        request.timeoutSeconds = _defaultTimeout;
        StartJsonRequest(std::move(request), MakeDelivery<T>(std::move(callback)),
                         std::move(onError), /*isGet=*/true);
    }

    // Shows the picture at `url` in `image`, from the cache (synchronously) or by download;
    // `callback` runs when done, whatever the outcome.
    void SendHttpForImage(const std::string& url, std::shared_ptr<PictureTarget> image,
                          std::function<void()> callback = {});
    // The same into an engine image element: the picture is decoded by the engine
    // (engine::DecodePicture) and shown with Image::SetPicture if the element still exists.
    // Defined in http/http_image.cpp (library http_image, which needs the engine's widgets).
    void SendHttpForImage(const std::string& url, engine::Weak<engine::Image> image,
                          std::function<void()> callback = {});

    // Removes one address from the picture cache (the next load downloads it again).
    void RemoveCachedImage(const std::string& url) { _cachedImage.erase(url); }
    bool HasCachedImage(const std::string& url) const { return _cachedImage.count(url) != 0; }

    // Advances every transfer without blocking.
    void Update();
    // Finishes the requests whose answers arrived in this frame.
    void EndOfFrame();

    std::size_t InFlight() const { return pump_.InFlight() + endOfFrame_.size(); }
    // Answers that arrived and wait for the end of the frame.
    std::size_t WaitingForEndOfFrame() const { return endOfFrame_.size(); }

private:
    using Delivery = std::function<void(const std::string& text)>;

    template <class Body>
    static std::optional<std::string> SerializeBody(const Body& body) {
        if constexpr (std::is_same_v<Body, std::nullptr_t> ||
                      std::is_same_v<Body, std::nullopt_t>) {
            return std::nullopt;
        } else if constexpr (jsonrec::IsOptional<Body>::value) {
            if (!body) return std::nullopt;
            return jsonrec::Serialize(*body);
        } else {
            return jsonrec::Serialize(body);
        }
    }

    template <class Body>
    static HttpRequest BuildPost(const std::string& url, const Body& body) {
        if constexpr (std::is_same_v<Body, HttpForm>) {
            return FormRequest(url, std::make_shared<const HttpForm>(body));
        } else if constexpr (std::is_same_v<Body, std::shared_ptr<HttpForm>> ||
                             std::is_same_v<Body, std::shared_ptr<const HttpForm>>) {
            if (body) return FormRequest(url, body);
            return CreateApiRequest(url, "POST", std::optional<std::string>());
        } else {
            return CreateApiRequest(url, "POST", SerializeBody(body));
        }
    }

    template <class T>
    static Delivery MakeDelivery(HttpCallback<T> callback) {
        return [callback = std::move(callback)](const std::string& text) {
            auto record = jsonrec::Decode<T>(text);
            if (callback) callback(std::move(record));
        };
    }

    static HttpRequest FormRequest(const std::string& url, std::shared_ptr<const HttpForm> form);
    static void AddCredentials(HttpRequest& request, const CredentialHeader& header);
    void StartJsonRequest(HttpRequest request, Delivery deliver, HttpErrorCallback onError,
                          bool isGet);
    void FinishJsonRequest(const std::string& url, std::string text, const Delivery& deliver,
                           const HttpErrorCallback& onError, bool isGet);
    void LoadPicture(const std::string& url, std::shared_ptr<PictureTarget> image,
                     std::function<void()> callback, PictureDecoder decoder);
    void FinishPicture(const std::string& url, const std::shared_ptr<PictureTarget>& image,
                       const std::string& bytes, const PictureDecoder& decoder);

    // Address -> picture, for the life of the manager.
    std::map<std::string, PicturePtr> _cachedImage;
    PictureDecoder decoder_;
    // Continuations waiting for the end of the frame, in arrival order. Declared before the
    // pump so that the pump (whose callbacks refer to this queue) is destroyed first.
    std::deque<std::function<void()>> endOfFrame_;
    CurlPump pump_;
};

}  // namespace Trelvani
