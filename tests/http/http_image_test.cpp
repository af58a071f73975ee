// Picture downloads into engine image elements, from the in-process HTTP server, on the fixed
// step.
#include "http/http_image.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "http/http_manager.h"
#include "tests/http/test_http_server.h"

namespace Trelvani {
namespace {

using narvo_test::TestHttpServer;

// A real PNG of the given size, encoded by SDL_image.
std::string MakePng(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 30, 40, 255));
    // SDL_RWFromMem writes into this fixed block and cannot grow it, so a picture whose PNG needs
    // more than 64 KiB fails to save and the result is empty. A few pixels of one colour fit
    // easily.
    std::vector<char> buffer(64 * 1024);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    std::string out;
    // The last argument 0 keeps the stream open after saving, so SDL_RWtell can still give the
    // write position, which is the number of PNG bytes in the buffer.
    if (rw && IMG_SavePNG_RW(s, rw, 0) == 0)
        out.assign(buffer.data(), static_cast<std::size_t>(SDL_RWtell(rw)));
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

// The route handlers capture the fixture and read png_ and release_. Both are declared before
// server_, so they are destroyed after it.
class HttpImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        png_ = MakePng(3, 2);
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // picture.
        ASSERT_FALSE(png_.empty());
        server_.Route("/avatars/budi", [this](auto&) {
            return TestHttpServer::Reply{200, "image/png", png_};
        });
        // Status and content type are those of a good answer, so only decoding the body can fail.
        server_.Route("/avatars/broken", [](auto&) {
            return TestHttpServer::Reply{200, "image/png", "not a picture"};
        });
        // Answers once the test let it go (so the element is surely gone before the answer).
        server_.Route("/avatars/held", [this](auto&) {
            // The loop gives up after 20000 sleeps of at least 1 ms, roughly 20 s, so the handler
            // returns even if release_ is never set.
            for (int i = 0; i < 20000 && !release_.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return TestHttpServer::Reply{200, "image/png", png_};
        });
        // The body is a valid picture, so the status alone has to cause the failure.
        server_.Route("/avatars/gone", [this](auto&) {
            return TestHttpServer::Reply{404, "image/png", png_};
        });
        manager_ = Root().AddChild("HttpManager").AddComponent<HttpManager>();
    }
    static engine::Node& Root() { return engine::SceneManager::ActiveSceneRoot(); }
    engine::Image* NewImage(const std::string& name) {
        return Root().AddChild(name).AddComponent<engine::Image>();
    }
    // Steps one frame at a time until the predicate holds, and returns false after 20 s of real
    // time. The predicate can run twice per round, so it must have no side effects. The short
    // sleep gives the server time between frames and is skipped once the condition is met.
    template <typename Pred>
    bool StepUntil(Pred pred) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            eng_.RunFixedStep(1);
            if (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    std::size_t RequestsTo(const std::string& target) const {
        std::size_t n = 0;
        for (const auto& r : server_.Requests()) n += r.target == target;
        return n;
    }
    // Take the index from NextIndex before the action under test, so that lines logged earlier are
    // left out.
    static std::vector<std::string> LogSince(std::size_t i) {
        std::vector<std::string> out;
        for (const auto& l : engine::log::LinesSince(i)) out.push_back(l.text);
        return out;
    }
    // Matches whole lines, not parts of them.
    static bool Has(const std::vector<std::string>& lines, const std::string& s) {
        return std::find(lines.begin(), lines.end(), s) != lines.end();
    }

    std::string png_;
    std::atomic<bool> release_{false};
    TestHttpServer server_;
    engine::Engine eng_;
    HttpManager* manager_ = nullptr;
};

TEST_F(HttpImageTest, DownloadShowsThePictureAndASecondCallIsServedFromTheCache) {
    const std::string url = server_.Url("/avatars/budi");
    engine::Image* first = NewImage("First");
    int done = 0;
    manager_->SendHttpForImage(url, engine::Weak<engine::Image>(first), [&] { ++done; });
    // With nothing cached yet, the callback must not run inside the call itself.
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(StepUntil([&] { return done == 1; }));
    ASSERT_NE(first->GetPicture(), nullptr);
    // Width and height differ, so swapped dimensions would show.
    EXPECT_EQ(first->GetPicture()->Width(), 3);
    EXPECT_EQ(first->GetPicture()->Height(), 2);
    EXPECT_TRUE(manager_->HasCachedImage(url));

    // Synchronous: shown and called back before the call returns, with the same picture.
    engine::Image* second = NewImage("Second");
    const auto since = engine::log::NextIndex();
    manager_->SendHttpForImage(url, engine::Weak<engine::Image>(second), [&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(second->GetPicture(), first->GetPicture());
    EXPECT_TRUE(Has(LogSince(since), "Load image texture from cache"));
    // Served from the cache also when its target is gone, and without a callback.
    manager_->SendHttpForImage(url, engine::Weak<engine::Image>(), {});
    // These frames give a wrongly sent request a chance to reach the server before the count.
    // Three calls were made for this URL, and one request is expected.
    eng_.RunFixedStep(3);
    EXPECT_EQ(RequestsTo("/avatars/budi"), 1u);
}

// Runs four ways a download can fail through the same checks: the callback runs exactly once, the
// URL is not cached, and both the request and the reason are logged.
TEST_F(HttpImageTest, FailuresCallBackAndCacheNothing) {
    struct Case {
        const char* name;
        std::string url;
        bool destroyImage;  // the element goes before the download ends
        const char* logLine;
    };
    const Case cases[] = {
        {"status other than 200", server_.Url("/avatars/gone"), false, "Image url not available"},
        {"not a picture", server_.Url("/avatars/broken"), false, "Texture null"},
        {"element destroyed meanwhile", server_.Url("/avatars/held"), true, "Null image"},
        {"transport failure", narvo_test::UnusedLoopbackUrl("/avatars/x"), false,
         "Image url not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Image* image = NewImage("Image");
        const auto since = engine::log::NextIndex();
        int done = 0;
        manager_->SendHttpForImage(c.url, engine::Weak<engine::Image>(image), [&] { ++done; });
        // The order matters: the element is destroyed and a frame is run before the held route may
        // answer. Releasing first could let the picture arrive while the element still exists.
        if (c.destroyImage) {
            image->node()->Destroy();
            eng_.RunFixedStep(1);
            release_ = true;
        }
        // Waits for any call rather than exactly one. The two extra frames then give a repeated
        // callback time to show up in the count.
        ASSERT_TRUE(StepUntil([&] { return done > 0; }));
        eng_.RunFixedStep(2);
        EXPECT_EQ(done, 1);
        // In the destroyed case the raw image pointer is no longer valid, so it must not be
        // touched here.
        if (!c.destroyImage) {
            EXPECT_EQ(image->GetPicture(), nullptr);
            image->node()->Destroy();
        }
        EXPECT_FALSE(manager_->HasCachedImage(c.url)) << "cached only when its image still existed";
        auto lines = LogSince(since);
        EXPECT_TRUE(Has(lines, "Load image : " + c.url));
        EXPECT_TRUE(Has(lines, c.logLine));
        // Runs the destruction of this round's node before the next case adds another node of the
        // same name.
        eng_.RunFixedStep(1);
    }
}

}  // namespace
}  // namespace Trelvani
