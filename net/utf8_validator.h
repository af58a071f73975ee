#pragma once
// Incremental UTF-8 validation for received text (internal to net/): a byte-class table and a
// small state machine, fed in pieces of any size (a message split across reads or fragments).
// It rejects at the first byte that no valid sequence can continue: overlong forms, surrogates
// (U+D800..U+DFFF), values above U+10FFFF, stray continuation bytes and the bytes C0, C1,
// F5..FF. A sequence cut at the end of the input is not an error until the text is declared
// complete.
#include <cstddef>
#include <cstdint>
#include <span>

namespace Trelvani::Networking {

class Utf8Validator {
public:
    // Feeds the next bytes; false once the text seen so far can no longer be valid (and from
    // then on).
    bool Feed(std::span<const uint8_t> bytes);
    // True when every byte fed so far forms whole, valid characters.
    bool Complete() const { return state_ == kAccept; }
    bool Failed() const { return state_ == kReject; }
    void Reset() { state_ = kAccept; }

    static constexpr uint8_t kAccept = 0;
    static constexpr uint8_t kReject = 1;

private:
    uint8_t state_ = kAccept;
};

// The whole of `bytes` is valid UTF-8.
bool IsValidUtf8(std::span<const uint8_t> bytes);

}  // namespace Trelvani::Networking
