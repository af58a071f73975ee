/*
 * Drives HttpClient and HttpManager against a loopback server and checks what the caller, the
 * server and the log each see. A request starts at once, Update advances the transfers and
 * EndOfFrame runs the callbacks, so the tests play the frame loop themselves until nothing is in
 * flight. Outcome gathers what the callbacks deliver, while the server keeps the requests for
 * checks of headers and bodies. The picture tests put a fake decoder and a fake image in place of
 * real ones, and the last two tests cover the single shared manager instance.
 */
#include "http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "tests/http/multipart_parser.h"
#include "tests/http/test_http_server.h"

namespace demo {

// A value record, like the login answer.
struct LoginResult {
    bool success = false;
    std::string message;
    std::string token;
};
// A value record cannot be delivered as absent, so an empty body or a failed transfer ends in the
// error callback instead.
NARVO_JSON_VALUE_RECORD(LoginResult, success, message, token)

// A class record.
struct TipsResult {
    std::string tip;
    // The default of -1 differs from the 3 served in the GET test, so a match there proves
    // decoding.
    std::int32_t count = -1;
};
// A class record can be absent: an empty body or a failed transfer reaches the success callback as
// an empty answer, not as an error.
NARVO_JSON_RECORD(TipsResult, tip, count)

struct ReportBody {
    std::string reason;
    std::optional<std::string> note;
    std::int32_t target = 0;
};
// The body is written in the order of this list, and the test of the JSON body compares the exact
// text, so reordering the names breaks it.
NARVO_JSON_RECORD(ReportBody, reason, note, target)

}  // namespace demo

namespace Trelvani {
namespace {

using demo::LoginResult;
using demo::TipsResult;
using narvo_test::TestHttpServer;
using Reply = TestHttpServer::Reply;

// The status is a parameter because a body that fits is decoded whatever the status, as the case
// with status 500 shows.
Reply Json(int status, std::string body) {
    return Reply{status, "application/json", std::move(body)};
}

// Gives each test a fresh server and client. The server is declared first, so the client is
// destroyed before it and the server outlives the client's transfers.
class HttpClientTest : public ::testing::Test {
protected:
    // One frame: advance the transfers, then the end of the frame.
    void Frame() {
        // Update comes first, so an answer that arrives in this frame is delivered at the end of
        // the same frame and not one frame later.
        client_.Update();
        client_.EndOfFrame();
    }
    // Plays frames until nothing is in flight, with at least 20 seconds of sleep (100000 times 200
    // microseconds) before it gives up. The assertion then turns a hanging request into a test
    // failure.
    void RunUntilIdle() {
        for (int i = 0; i < 100000 && client_.InFlight() > 0; ++i) {
            Frame();
            if (client_.InFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(client_.InFlight(), 0u);
    }
    // Returns the text of the log lines from an index on. Take the index with NextIndex before the
    // action under test, or lines of earlier requests are counted too.
    std::vector<std::string> LogSince(std::size_t index) {
        std::vector<std::string> out;
        for (const auto& l : engine::log::LinesSince(index)) out.push_back(l.text);
        return out;
    }
    static bool Contains(const std::vector<std::string>& lines, const std::string& needle) {
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    TestHttpServer server_;
    HttpClient client_;
};

// Outcome of one request, as the caller sees it.
template <class T>
struct Outcome {
    int callbacks = 0;
    // Stays empty until the success callback has run. For a class record the value inside is an
    // optional as well, so "not called" and "called with an absent answer" can be told apart.
    std::optional<jsonrec::Answer<T>> answer;
    std::vector<std::string> errors;
    HttpCallback<T> Callback() {
        // The callback holds a pointer to this object, so an Outcome has to stay in place until
        // its request has finished.
        return [this](jsonrec::Answer<T> a) {
            ++callbacks;
            answer.emplace(std::move(a));
        };
    }
    HttpErrorCallback OnError() {
        return [this](const std::string& e) { errors.push_back(e); };
    }
};

// Posts to each address twice, once per kind of record, because the two kinds differ in what an
// empty answer means.
TEST_F(HttpClientTest, DecodingOutcomesOfPost) {
    server_.Route("/empty", [](auto&) { return Json(200, ""); });
    // Serves keys for both records: "SUCCESS" and "Message" fit the login record in another letter
    // case, and "tip" fits the other one. The unknown key holds an array, which has to be skipped
    // whole.
    server_.Route("/keys", [](auto&) {
        return Json(200, R"({"SUCCESS":true,"Message":"Berhasil","tip":"x","unknown":[1]})");
    });
    server_.Route("/html", [](auto&) {
        return Reply{502, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>"};
    });
    // The body has none of the keys of TipsResult, yet that record is delivered as present, with
    // its defaults.
    server_.Route("/error500",
                  [](auto&) { return Json(500, R"({"success":false,"message":"Gagal"})"); });
    const std::string down = narvo_test::UnusedLoopbackUrl("/account/login");

    struct Case {
        const char* name;
        std::string url;
        // Expected for the value record: a decoded record (message), or "Connection Error".
        std::optional<std::string> loginMessage;
        // Expected for the class record: true when delivered absent.
        bool tipsAbsent;
    };
    const Case cases[] = {
        {"empty body", server_.Url("/empty"), std::nullopt, true},
        {"case-insensitive and unknown keys", server_.Url("/keys"), "Berhasil", false},
        {"HTML error page", server_.Url("/html"), std::nullopt, false},
        {"status 500 with a body that fits", server_.Url("/error500"), "Gagal", false},
        {"transport failure", down, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome<LoginResult> login;
        Outcome<TipsResult> tips;
        // Both requests are in flight together and one run finishes both. Their outcomes live
        // inside the loop, so nothing carries over to the next case.
        client_.SendPostHttp<LoginResult>(c.url, nullptr, login.Callback(), login.OnError());
        client_.SendPostHttp<TipsResult>(c.url, nullptr, tips.Callback(), tips.OnError());
        RunUntilIdle();

        if (c.loginMessage) {
            EXPECT_EQ(login.callbacks, 1);
            EXPECT_TRUE(login.errors.empty());
            if (login.answer) {
                EXPECT_EQ(login.answer->message, *c.loginMessage);
            }
        } else {
            EXPECT_EQ(login.callbacks, 0);
            EXPECT_EQ(login.errors, std::vector<std::string>{"Connection Error"});
        }
        // Text that is no JSON is an error for both kinds of record, unlike an empty body. It
        // needs a branch of its own, and tipsAbsent is not read for this case.
        bool html = std::string(c.name) == "HTML error page";
        if (html) {
            EXPECT_EQ(tips.callbacks, 0);
            EXPECT_EQ(tips.errors, std::vector<std::string>{"Connection Error"});
        } else {
            EXPECT_EQ(tips.callbacks, 1);
            EXPECT_TRUE(tips.errors.empty());
            ASSERT_TRUE(tips.answer.has_value());
            // The outer optional says that the callback ran, the inner one whether a record came.
            // For the empty body the inner one is empty, so the left side is true and matches
            // tipsAbsent.
            EXPECT_EQ(!tips.answer->has_value(), c.tipsAbsent);
        }
    }
}

// Checks each field's value, where the table test above looks at the message alone. The nested
// object under "extra" is skipped without disturbing the fields before it.
TEST_F(HttpClientTest, DecodedFieldsFollowTheKeyRule) {
    server_.Route("/keys", [](auto&) {
        return Json(200, R"({"SUCCESS":true,"Message":"Berhasil","token":"t0k","extra":{"a":1}})");
    });
    Outcome<LoginResult> login;
    client_.SendPostHttp<LoginResult>(server_.Url("/keys"), nullptr, login.Callback(),
                                      login.OnError());
    RunUntilIdle();
    ASSERT_TRUE(login.answer.has_value());
    EXPECT_TRUE(login.answer->success);
    EXPECT_EQ(login.answer->message, "Berhasil");
    EXPECT_EQ(login.answer->token, "t0k");
}

// An exception from the caller's own handler is treated like a bad answer: the error callback
// follows, so a caller can get both callbacks for one request.
TEST_F(HttpClientTest, FailingSuccessCallbackEndsInConnectionErrorAfterIt) {
    server_.Route("/tips", [](auto&) { return Json(200, R"({"tip":"Putar terus"})"); });
    std::vector<std::string> order;
    std::size_t logStart = engine::log::NextIndex();
    client_.SendPostHttp<TipsResult>(
        server_.Url("/tips"), nullptr,
        [&](std::optional<TipsResult> r) {
            order.push_back("callback:" + (r ? r->tip : std::string("absent")));
            throw std::runtime_error("handler broke");
        },
        [&](const std::string& e) { order.push_back("error:" + e); });
    RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"callback:Putar terus", "error:Connection Error"}));
    auto lines = LogSince(logStart);
    // The log has to carry the fixed line as well as the exception's own text, which the error
    // callback does not receive.
    EXPECT_TRUE(Contains(lines, "Error parsing http response!"));
    EXPECT_TRUE(Contains(lines, "handler broke"));
}

// No success callback is passed, and the error callback throws. The exception must not leave the
// client's frame, where it would end RunUntilIdle, and the callback must not be called a second
// time.
TEST_F(HttpClientTest, FailingErrorCallbackIsContained) {
    server_.Route("/html", [](auto&) { return Reply{200, "text/html", "<html>"}; });
    int errors = 0;
    client_.SendPostHttp<TipsResult>(server_.Url("/html"), nullptr, {}, [&](const std::string&) {
        ++errors;
        throw std::runtime_error("error handler broke");
    });
    RunUntilIdle();
    EXPECT_EQ(errors, 1);
}

// A failed GET reports the text of the exception to its error callback, where a failed POST
// reports "Connection Error". The static OnHttpError event gets the address, a message and a
// detail as well.
TEST_F(HttpClientTest, GetFailureReportsExceptionTextAndAnalyticsHook) {
    server_.Route("/page", [](auto&) { return Reply{200, "text/html", "<html>oops</html>"}; });
    server_.Route("/ok", [](auto&) { return Json(200, R"({"Tip":"ok","count":3})"); });
    std::vector<std::string> reported;
    engine::Subscription sub = HttpClient::OnHttpError.Subscribe(
        [&](const std::string& url, const std::string& msg, const std::string& detail) {
            reported = {url, msg, detail};
        });
    Outcome<TipsResult> bad, good;
    client_.SendGetHttp<TipsResult>(server_.Url("/page?token=s3cret"), bad.Callback(),
                                    bad.OnError());
    client_.SendGetHttp<TipsResult>(server_.Url("/ok"), good.Callback(), good.OnError());
    RunUntilIdle();

    EXPECT_EQ(bad.callbacks, 0);
    ASSERT_EQ(bad.errors.size(), 1u);
    // rfind with position 0 tests for a prefix. The next line makes sure that some text follows
    // it.
    EXPECT_EQ(bad.errors[0].rfind("Exception : ", 0), 0u) << bad.errors[0];
    EXPECT_GT(bad.errors[0].size(), std::string("Exception : ").size());
    ASSERT_EQ(reported.size(), 3u);
    // The reported address keeps its path but must not carry the token from the query.
    EXPECT_EQ(reported[0].find("s3cret"), std::string::npos);
    EXPECT_NE(reported[0].find("/page"), std::string::npos);

    ASSERT_TRUE(good.answer && good.answer->has_value());
    EXPECT_EQ((*good.answer)->tip, "ok");
    EXPECT_EQ((*good.answer)->count, 3);

    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // A GET has no body and so no Content-Type, and without credentials passed in there is no
    // token header either.
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_FALSE(r.HasHeader("Content-Type"));
        EXPECT_FALSE(r.HasHeader("token"));
    }
}

TEST_F(HttpClientTest, EmptyBodyIsSentWithJsonHeaders) {
    server_.Route("/public/version", [](auto&) { return Json(200, "{}"); });
    // A null body still makes a complete POST: the JSON headers are set and the length is sent as
    // 0.
    client_.SendPostHttp<TipsResult>(server_.Url("/public/version"), nullptr);
    RunUntilIdle();
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/public/version");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_EQ(r.Header("Content-Length"), "0");
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.HasHeader("username"));
    EXPECT_FALSE(r.HasHeader("token"));
}

TEST_F(HttpClientTest, JsonObjectBodyIsCompactWithNulls) {
    server_.Route("/report", [](auto&) { return Json(200, "{}"); });
    demo::ReportBody body{"Curang", std::nullopt, 42};
    client_.SendPostHttp<TipsResult>(server_.Url("/report"), body);
    RunUntilIdle();
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Pins the exact text: no spaces, fields in declared order, and the empty note written as
    // null, not left out.
    EXPECT_EQ(requests[0].body, R"({"reason":"Curang","note":null,"target":42})");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
}

TEST_F(HttpClientTest, CredentialHeaders) {
    server_.Route("/champs", [](auto&) { return Json(200, "{}"); });
    struct Case {
        CredentialHeader header;
        bool sent;
    };
    // The headers go out when both parts are present, and an empty string counts as present. So
    // {"budi", ""} is sent while {"budi", nullopt} is not, which leaves three of the six requests
    // with headers.
    const Case cases[] = {
        {{std::nullopt, std::nullopt}, false},
        {{"budi", std::nullopt}, false},
        {{std::nullopt, "tok"}, false},
        {{"budi", ""}, true},
        {{"", ""}, true},
        {{"budi", "tok123"}, true},
    };
    for (const Case& c : cases)
        client_.SendPostHttp<TipsResult>(server_.Url("/champs"), nullptr, {}, {}, c.header);
    RunUntilIdle();
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    // Requests run concurrently; match them by the user name and token they carry.
    int withHeaders = 0;
    for (const auto& r : requests) {
        // The two headers come together or not at all. Of a credential with one part missing,
        // nothing may reach the server.
        EXPECT_EQ(r.HasHeader("username"), r.HasHeader("token"));
        if (!r.HasHeader("username")) continue;
        ++withHeaders;
        // Joined with a bar, the three pairs that may be sent read "budi|", "|" and "budi|tok123",
        // so an empty token still differs from another value.
        std::string pair = r.Header("username") + "|" + r.Header("token");
        EXPECT_TRUE(pair == "budi|" || pair == "|" || pair == "budi|tok123") << pair;
    }
    EXPECT_EQ(withHeaders, 3);
}

TEST_F(HttpClientTest, FormIsSentAsMultipartThatARealParserReads) {
    server_.Route("/avatar/change-avatar", [](auto&) { return Json(200, R"({"tip":"ok"})"); });
    HttpForm form;
    form.AddField("username", "budi");
    // A line break inside a value looks like the line ends between the parts, and it has to arrive
    // unchanged.
    form.AddField("note", "baris satu\r\nbaris dua");
    // The length is passed because a string built from the bare literal would end at the first
    // zero byte. The dashes after the zeros resemble the start of a boundary and have to pass as
    // plain data.
    const std::string png("\x89PNG\r\n\x1a\n\0\0--boundary?", 19);
    form.AddBinaryData("avatar", png, "avatar.png", "image/png");
    Outcome<TipsResult> out;
    client_.SendPostHttp<TipsResult>(server_.Url("/avatar/change-avatar"), form, out.Callback(),
                                     out.OnError(), CredentialHeader{"budi", "tok"});
    RunUntilIdle();
    ASSERT_TRUE(out.answer && out.answer->has_value());

    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_NE(r.Header("Accept"), "application/json");  // the JSON headers are not set
    EXPECT_EQ(r.Header("token"), "tok");

    // The parser needs the Content-Type header because the boundary is named there. An empty list
    // of defects means that it found nothing malformed.
    nlohmann::json parsed = narvo_test::ParseMultipart(r.Header("Content-Type"), r.body);
    EXPECT_TRUE(parsed["multipart"].get<bool>());
    EXPECT_EQ(parsed["subtype"], "form-data");
    EXPECT_TRUE(parsed["defects"].empty()) << parsed.dump();
    const auto& parts = parsed["parts"];
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]["disposition"], "form-data");
    EXPECT_EQ(parts[0]["name"], "username");
    EXPECT_EQ(parts[0]["data"], "budi");
    EXPECT_TRUE(parts[0]["filename"].is_null());
    EXPECT_EQ(parts[1]["name"], "note");
    EXPECT_EQ(parts[1]["data"], "baris satu\r\nbaris dua");
    EXPECT_EQ(parts[2]["name"], "avatar");
    EXPECT_EQ(parts[2]["filename"], "avatar.png");
    EXPECT_EQ(parts[2]["type"], "image/png");
    // The byte 0x89 cannot start a character in UTF-8, so the expected bytes go through Latin1
    // before they are compared with the parsed JSON string.
    EXPECT_EQ(parts[2]["data"], narvo_test::Latin1(png));
}

// Steps the frame by hand, because RunUntilIdle joins Update and EndOfFrame and would hide the
// moment between them.
TEST_F(HttpClientTest, CallbackRunsAtTheEndOfTheFrameTheAnswerArrivedIn) {
    server_.Route("/tips", [](auto&) { return Json(200, R"({"tip":"a"})"); });
    int calls = 0;
    client_.SendPostHttp<TipsResult>(server_.Url("/tips"), nullptr,
                                     [&](std::optional<TipsResult>) { ++calls; });
    EXPECT_EQ(calls, 0);  // returns at once
    for (int i = 0; i < 100000 && client_.WaitingForEndOfFrame() == 0; ++i) {
        client_.Update();
        ASSERT_EQ(calls, 0);
        // Leaves the loop before EndOfFrame, so the answer is still waiting when the checks after
        // the loop run.
        if (client_.WaitingForEndOfFrame() > 0) break;
        client_.EndOfFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(client_.WaitingForEndOfFrame(), 1u);
    EXPECT_EQ(calls, 0);  // the answer is there, the frame has not ended
    client_.EndOfFrame();
    EXPECT_EQ(calls, 1);
}

// Secrets sit in three places: the query of the address, a token field and a code inside a nested
// object. None may reach the log, while the path and a harmless field stay readable.
TEST_F(HttpClientTest, LogLinesMaskTokensAndCodes) {
    server_.Route("/account/login", [](auto&) {
        return Json(200,
                    R"({"success":true,"token":"SESSION-SECRET","reward":{"code":"PRIZE-CODE"}})");
    });
    std::size_t logStart = engine::log::NextIndex();
    client_.SendPostHttp<LoginResult>(server_.Url("/account/login?token=URL-SECRET"), nullptr);
    RunUntilIdle();
    auto lines = LogSince(logStart);
    EXPECT_TRUE(Contains(lines, "/account/login"));
    EXPECT_TRUE(Contains(lines, "result {"));
    EXPECT_TRUE(Contains(lines, "\"success\":true"));
    for (const char* secret : {"SESSION-SECRET", "PRIZE-CODE", "URL-SECRET"})
        EXPECT_FALSE(Contains(lines, secret)) << secret;
}

TEST_F(HttpClientTest, ManyRequestsInFlight) {
    // Echoes the number from the query, so "/n?i=7" is answered with {"tip":"7"} and each answer
    // can be traced to its request.
    server_.Route("/n", [](const TestHttpServer::Request& r) {
        return Json(200, R"({"tip":")" + r.target.substr(r.target.find('=') + 1) + "\"}");
    });
    std::vector<std::string> got;
    for (int i = 0; i < 20; ++i)
        client_.SendPostHttp<TipsResult>(
            server_.Url("/n?i=" + std::to_string(i)), nullptr,
            [&](std::optional<TipsResult> r) { got.push_back(r->tip); });
    // All twenty count as in flight before the first Update.
    EXPECT_EQ(client_.InFlight(), 20u);
    RunUntilIdle();
    // Answers may arrive in any order, so they are sorted first. The order is that of text, with
    // "10" before "2", and "0" comes first either way.
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got.front(), "0");
}

// A picture made from the downloaded bytes; the target records what it shows.
struct BytesPicture : DecodedPicture {
    explicit BytesPicture(std::string b) : bytes(std::move(b)) {}
    std::string bytes;
};
struct FakeImage : PictureTarget {
    // Clearing this plays the part of an image that is destroyed while its picture is still
    // loading; the client learns of it through Exists.
    bool alive = true;
    PicturePtr shown;
    bool Exists() const override { return alive; }
    void Show(const PicturePtr& p) override { shown = p; }
};

class PictureTest : public HttpClientTest {
protected:
    void SetUp() override {
        // Accepts bytes that begin with "PIC:" and returns null for others, which stands for a
        // file that is no picture. The bytes are copied into the picture, so it does not depend on
        // the buffer behind the view.
        client_.SetPictureDecoder([](std::string_view bytes) -> PicturePtr {
            if (bytes.rfind("PIC:", 0) != 0) return nullptr;
            return std::make_shared<BytesPicture>(std::string(bytes));
        });
        server_.Route("/avatars/budi", [](auto&) { return Reply{200, "image/png", "PIC:budi"}; });
        server_.Route("/avatars/broken", [](auto&) { return Reply{200, "image/png", "garbage"}; });
    }
    // An image that shows nothing gives an empty string, since the cast of a null pointer is null.
    static std::string Shown(const FakeImage& img) {
        auto* p = dynamic_cast<BytesPicture*>(img.shown.get());
        return p ? p->bytes : "";
    }
    // Counts requests by exact target, which tells a picture taken from the cache from one
    // downloaded again.
    std::size_t RequestsTo(const std::string& target) {
        std::size_t n = 0;
        for (const auto& r : server_.Requests()) n += r.target == target;
        return n;
    }
};

TEST_F(PictureTest, SecondLoadIsServedFromTheCacheSynchronously) {
    auto first = std::make_shared<FakeImage>();
    int firstDone = 0;
    client_.SendHttpForImage(server_.Url("/avatars/budi"), first, [&] { ++firstDone; });
    // The first load cannot finish inside the call; its callback waits for the frames below.
    EXPECT_EQ(firstDone, 0);
    RunUntilIdle();
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(Shown(*first), "PIC:budi");
    EXPECT_TRUE(client_.HasCachedImage(server_.Url("/avatars/budi")));

    auto second = std::make_shared<FakeImage>();
    int secondDone = 0;
    std::size_t logStart = engine::log::NextIndex();
    client_.SendHttpForImage(server_.Url("/avatars/budi"), second, [&] { ++secondDone; });
    EXPECT_EQ(secondDone, 1);  // before the call returned
    // Compares the pointers: both images share one decoded picture, so the cached bytes are not
    // decoded again.
    EXPECT_EQ(second->shown, first->shown);
    EXPECT_TRUE(Contains(LogSince(logStart), "Load image texture from cache"));
    EXPECT_EQ(RequestsTo("/avatars/budi"), 1u);

    // Once the entry is removed, the same address has to be downloaded again. The callback count
    // therefore stays at 1 after the call and reaches 2 only when the frames have run.
    client_.RemoveCachedImage(server_.Url("/avatars/budi"));
    client_.SendHttpForImage(server_.Url("/avatars/budi"), second, [&] { ++secondDone; });
    EXPECT_EQ(secondDone, 1);
    RunUntilIdle();
    EXPECT_EQ(secondDone, 2);
    EXPECT_EQ(RequestsTo("/avatars/budi"), 2u);
}

// In each of these cases the done callback still runs once, so a caller waiting for it is not left
// hanging, but nothing is shown or cached. A later load can therefore try again.
TEST_F(PictureTest, OutcomesThatDoNotCache) {
    struct Case {
        const char* name;
        std::string url;
        bool destroyBeforeEnd;
        const char* logLine;
    };
    const Case cases[] = {
        {"missing address", server_.Url("/avatars/nobody"), false, "Image url not available"},
        {"not a picture", server_.Url("/avatars/broken"), false, "Texture null"},
        {"image destroyed meanwhile", server_.Url("/avatars/budi"), true, "Null image"},
        {"transport failure", narvo_test::UnusedLoopbackUrl("/avatars/x"), false,
         "Image url not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_shared<FakeImage>();
        int done = 0;
        std::size_t logStart = engine::log::NextIndex();
        client_.SendHttpForImage(c.url, image, [&] { ++done; });
        // Set after the request has started and before its answer is handled. The served picture
        // is a good one, so the vanished image is the only reason for nothing being shown.
        if (c.destroyBeforeEnd) image->alive = false;
        RunUntilIdle();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(image->shown, nullptr);
        EXPECT_FALSE(client_.HasCachedImage(c.url));
        auto lines = LogSince(logStart);
        EXPECT_TRUE(Contains(lines, "Load image : " + c.url));
        EXPECT_TRUE(Contains(lines, c.logLine));
    }
}

}  // namespace
}  // namespace Trelvani

#include "http/http_manager.h"

namespace Trelvani {
namespace {

TEST(HttpManagerTest, OneInstanceASecondCopyStandsAside) {
    // The instance is process-wide, so this also checks that no manager from an earlier test is
    // still registered.
    ASSERT_EQ(HttpManager::Instance, nullptr);
    {
        HttpManager first;
        first.Awake();
        EXPECT_EQ(HttpManager::Instance, &first);
        EXPECT_FALSE(first.IsDuplicate());
        {
            // The inner scope ends the copy while the first manager is alive, which is when a
            // destructor that cleared the instance without checking would do harm.
            HttpManager second;
            second.Awake();
            EXPECT_TRUE(second.IsDuplicate());
            EXPECT_EQ(HttpManager::Instance, &first);
        }
        EXPECT_EQ(HttpManager::Instance, &first);  // the copy's end leaves the live one
        EXPECT_EQ(HttpManager::_defaultTimeout, 60);
    }
    // The end of the live manager clears the pointer, so it does not refer to a destroyed object.
    EXPECT_EQ(HttpManager::Instance, nullptr);
    HttpManager next;  // a later manager may claim it again
    next.Awake();
    EXPECT_EQ(HttpManager::Instance, &next);
}

TEST(HttpManagerTest, RequestsCompleteThroughTheInstance) {
    narvo_test::TestHttpServer server;
    server.Route("/public/tips", [](auto&) { return Json(200, R"({"tip":"Hemat energi"})"); });
    HttpManager manager;
    manager.Awake();
    std::optional<std::string> tip;
    // Sent through the static pointer but driven through the local object below; the answer
    // arrives because both are the same manager.
    HttpManager::Instance->SendPostHttp<TipsResult>(
        server.Url("/public/tips"), nullptr, [&](std::optional<TipsResult> r) { tip = r->tip; });
    for (int i = 0; i < 100000 && manager.InFlight() > 0; ++i) {
        // Passes the length of one frame at 60 frames per second. EndOfFrame has to follow, since
        // it is the step that runs the callback.
        manager.Update(1.0f / 60);
        manager.EndOfFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(tip, std::optional<std::string>("Hemat energi"));
}

}  // namespace
}  // namespace Trelvani
