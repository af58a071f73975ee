#pragma once
// Server frame layout: bytes 0-3 are the int32 tag (little-endian), the rest is the payload
// (a FlatBuffers buffer, or for tag 0 the JSON text of an RPC answer). No length field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace NetworkMessage {

inline constexpr std::size_t kFrameTagSize = 4;

// The tag of a message of at least four bytes, else nullopt.
std::optional<int32_t> ReadFrameTag(std::span<const uint8_t> message);

struct Frame {
    int32_t tag = 0;
    std::vector<uint8_t> payload;  // a copy of bytes 4..end; its storage is suitably aligned
};

// Splits a message into tag and a copied payload; nullopt when it is shorter than the tag.
std::optional<Frame> SplitFrame(std::span<const uint8_t> message);

// Builds a frame: the tag little-endian followed by the payload.
std::vector<uint8_t> BuildFrame(int32_t tag, std::span<const uint8_t> payload);
std::vector<uint8_t> BuildFrame(int32_t tag, std::string_view payload);

// Runs the FlatBuffers verifier for the root table that belongs to the tag. False for a payload
// that fails it, and for tags that have no table of their own (12, or values outside the
// enumeration), whose payload cannot be checked.
bool VerifyPayload(int32_t tag, std::span<const uint8_t> payload);

}  // namespace NetworkMessage
