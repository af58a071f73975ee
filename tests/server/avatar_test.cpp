/*
 * Covers the path of an uploaded picture: the boundary is read from the content type, the named
 * part is cut out of the form body, and the bytes are judged as an avatar. The built-in default
 * picture serves as the known good JPEG, and the refused samples are mostly cut down from it or
 * grown from it. The codec has to be initialised before the avatar tests, while the form tests
 * need no setup.
 */
#include <gtest/gtest.h>

#include "server/avatar.h"
#include "server/multipart.h"

namespace narvo::server {
namespace {

// The span only points into the string, so the string must outlive it; passing a temporary is fine
// only within a single call expression.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class AvatarTest : public ::testing::Test {
protected:
    // Runs once before the first test of this suite, not before each one.
    static void SetUpTestSuite() { InitAvatarCodec(); }
};

TEST_F(AvatarTest, TheDefaultPictureIsAJpegThatPassesTheCheck) {
    auto jpeg = MakeDefaultAvatar();
    ASSERT_GT(jpeg.size(), 100u);
    int w = 0, h = 0;
    ASSERT_TRUE(JpegDimensions(jpeg, w, h));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(CheckAvatar(jpeg), AvatarCheck::Ok);
}

TEST_F(AvatarTest, RefusesWhatIsNotADecodableJpeg) {
    auto jpeg = MakeDefaultAvatar();
    std::vector<uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 30);
    std::vector<uint8_t> huge = jpeg;
    // Pads a valid picture with zeros to one byte over the limit, so that the size is the reason
    // for refusal.
    huge.resize(kMaxAvatarBytes + 1);
    // A frame header claiming 60000 x 60000 pixels is refused before any decoding.
    std::vector<uint8_t> bomb = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0xEA,
                                 0x60, 0xEA, 0x60, 0x01, 0x01, 0x11, 0x00};
    const std::string png = "\x89PNG\r\n\x1a\n0000000000000000";
    EXPECT_EQ(CheckAvatar(headerOnly), AvatarCheck::NotJpeg);
    EXPECT_EQ(CheckAvatar(huge), AvatarCheck::TooLarge);
    EXPECT_EQ(CheckAvatar(bomb), AvatarCheck::NotJpeg);
    EXPECT_EQ(CheckAvatar(Bytes(png)), AvatarCheck::NotJpeg);
    EXPECT_EQ(CheckAvatar({}), AvatarCheck::NotJpeg);
}

TEST(Multipart, FindsTheNamedPart) {
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nnot this\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"avatar.jpg\"\r\n"
        "Content-Type: image/jpg\r\n\r\n\xFF\xD8 binary\r\n--XyZ with no end\r\n"
        "--XyZ--\r\n";
    auto boundary = MultipartBoundary("multipart/form-data; boundary=XyZ");
    ASSERT_EQ(boundary, "XyZ");
    auto part = FindFormPart(body, *boundary, "file");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->filename, "avatar.jpg");
    EXPECT_EQ(part->contentType, "image/jpg");
    // The boundary text inside the content is kept because neither a line break nor "--" follows
    // it directly. The line break just before the real delimiter belongs to the delimiter and is
    // left out.
    EXPECT_EQ(part->body, "\xFF\xD8 binary\r\n--XyZ with no end");
    EXPECT_FALSE(FindFormPart(body, *boundary, "missing"));
}

TEST(Multipart, BoundaryTable) {
    EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=\"quoted b\""), "quoted b");
    EXPECT_EQ(MultipartBoundary("Multipart/Form-Data;boundary=abc"), "abc");
    EXPECT_EQ(MultipartBoundary("application/json"), std::nullopt);
    EXPECT_EQ(MultipartBoundary("multipart/form-data"), std::nullopt);
    EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary="), std::nullopt);
}

TEST(Multipart, MalformedBodiesFindNothing) {
    // The fourth body has a complete header with the right name but no closing delimiter, so a
    // truncated upload yields nothing instead of "abc".
    for (std::string body :
         {"", "--b", "--b\r\n", "--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc",
          "no delimiter at all"}) {
        EXPECT_FALSE(FindFormPart(body, "b", "file")) << body;
    }
}

}  // namespace
}  // namespace narvo::server
