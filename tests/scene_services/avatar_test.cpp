// Public avatars: the picture at the avatar address of the lower-cased user name, faded in over
// 0.5 s, downloaded once per run; failures only logged.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/base/log.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/widgets.h"
#include "http/http_manager.h"
#include "scene_services/image_loader.h"
#include "scene_services/public_avatar.h"
#include "tests/http/test_http_server.h"
#include "tests/support/pump.h"

namespace {

// Encodes a 4 by 4 opaque picture to PNG in memory. After saving, the write position is the
// encoded length, so only the bytes written are copied out of the 65536-byte buffer; it has to be
// read before the stream is closed.
std::string PngBytes() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    std::vector<char> buffer(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    IMG_SavePNG_RW(s, rw, 0);
    std::string out(buffer.data(), std::size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

class AvatarTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Route("/avatars/siti", [png = PngBytes()](const auto&) {
            return narvo_test::TestHttpServer::Reply{200, "image/png", png};
        });
        engine.SetFixedStep(true);
        engine::Node& httpNode = engine.Root().AddChild("HttpManager");
        httpNode.AddComponent<Trelvani::HttpManager>();
        Trelvani::PublicAvatar::baseUrl = server.Url("/avatars/");
    }

    engine::Image* NewImage(const std::string& name) {
        auto* image = engine.Root().AddChild(name).AddComponent<engine::Image>();
        image->sprite = "game/avatar_placeholder";
        return image;
    }
    template <typename Pred>
    bool StepUntil(Pred pred) {
        return narvo::test::PumpUntil([this] { engine.StepFrame(); }, pred);
    }
    // Compares the whole target, letter case included: a request for /avatars/SiTi would not count
    // as one for /avatars/siti.
    std::size_t RequestsTo(const std::string& target) {
        std::size_t n = 0;
        for (const auto& r : server.Requests()) n += r.target == target;
        return n;
    }

    // Members are destroyed in reverse order, so the engine and its HttpManager go before the
    // server they talk to.
    narvo_test::TestHttpServer server;
    engine::Engine engine;
};

}  // namespace

TEST_F(AvatarTest, LowerCaseAddressFadeInAndOneDownload) {
    engine::Image* first = NewImage("First");
    Trelvani::PublicAvatar::Load("SiTi", first);
    ASSERT_TRUE(StepUntil([&] { return first->GetPicture() != nullptr; }));
    EXPECT_EQ(first->GetPicture()->Width(), 4);
    // The fade has barely begun: at 60 frames a second 0.5 s is 30 frames of about 8.5 alpha each,
    // so below 30 means at most three frames in.
    EXPECT_LT(first->color.a, 30);
    for (int i = 0; i < 15; ++i) engine.StepFrame();
    // Half the fade gives 255 * 15 / 30 = 127.5; the tolerance of 14 leaves room for a frame
    // already run when the picture was seen.
    EXPECT_NEAR(first->color.a, 128, 14);
    // 15 + 16 = 31 frames, one more than the fade needs, so alpha must be exactly 255.
    for (int i = 0; i < 16; ++i) engine.StepFrame();
    EXPECT_EQ(first->color.a, 255);
    EXPECT_EQ(RequestsTo("/avatars/siti"), 1u);

    // A second load of the same address comes from the cache, at once.
    engine::Image* second = NewImage("Second");
    Trelvani::PublicAvatar::Load("siti", second);
    // No frame is stepped since the load, so a cached picture has to be set inside Load itself.
    EXPECT_EQ(second->GetPicture(), first->GetPicture());
    for (int i = 0; i < 5; ++i) engine.StepFrame();
    EXPECT_EQ(RequestsTo("/avatars/siti"), 1u);

    // After its cache entry is removed the address is downloaded again.
    Trelvani::ImageLoader::RemoveCached(Trelvani::PublicAvatar::Url("siti"));
    Trelvani::PublicAvatar::Load("siti", NewImage("Third"));
    EXPECT_TRUE(StepUntil([&] { return RequestsTo("/avatars/siti") == 2u; }));
}

TEST_F(AvatarTest, FailuresAreLoggedAndLeaveTheImage) {
    // Only lines logged from here on count, so a failure logged by an earlier test cannot end the
    // wait.
    const std::size_t logs = engine::log::NextIndex();
    engine::Image* image = NewImage("Missing");
    Trelvani::PublicAvatar::Load("nobody", image);
    Trelvani::PublicAvatar::Load("", image);
    Trelvani::PublicAvatar::Load("siti", nullptr);
    auto logged = [&] {
        for (const auto& l : engine::log::LinesSince(logs))
            if (l.text.rfind("Load image, Got error : ", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(StepUntil(logged));
    EXPECT_EQ(image->GetPicture(), nullptr);
    EXPECT_EQ(image->sprite, "game/avatar_placeholder");
    EXPECT_EQ(image->color.a, 255);
    EXPECT_EQ(server.Requests().size(), 1u) << "an empty name or a missing image asks for nothing";

    // An image destroyed before its picture arrives is skipped.
    engine::Image* gone = NewImage("Gone");
    Trelvani::PublicAvatar::Load("siti", gone);
    engine::Destroy(gone->node());
    EXPECT_TRUE(StepUntil([&] { return RequestsTo("/avatars/siti") == 1u; }));
    // The server sees the request before the client handles the reply, so these frames give the
    // reply time to arrive with the image already gone. Nothing is compared: the test passes by
    // getting through them.
    for (int i = 0; i < 10; ++i) engine.StepFrame();
}
