#include "net/utf8_validator.h"

#include <array>
#include <cstring>

namespace Trelvani::Networking {

namespace {

// Byte classes: what a byte may be in a sequence.
enum Class : int {
    kAscii,   // 00..7F
    kCont80,  // 80..8F  continuation
    kCont90,  // 90..9F  continuation
    kContA0,  // A0..BF  continuation
    kBad,     // C0, C1, F5..FF: never in valid text
    kLead2,   // C2..DF  starts a 2-byte sequence
    kLeadE0,  // E0      3 bytes, second byte A0..BF (no overlong)
    kLead3,   // E1..EC, EE, EF
    kLeadED,  // ED      3 bytes, second byte 80..9F (no surrogate)
    kLeadF0,  // F0      4 bytes, second byte 90..BF (no overlong)
    kLead4,   // F1..F3
    kLeadF4,  // F4      4 bytes, second byte 80..8F (not above U+10FFFF)
    kClasses
};

// States: 0 accept, 1 reject, then what the next byte must be.
enum State : int {
    sAccept = Utf8Validator::kAccept,
    sReject = Utf8Validator::kReject,
    sNeed1,    // one more continuation byte, any
    sNeed2,    // two more, any
    sNeed3,    // three more, any
    sAfterE0,  // A0..BF, then one more
    sAfterED,  // 80..9F, then one more
    sAfterF0,  // 90..BF, then two more
    sAfterF4,  // 80..8F, then two more
    kStates
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> c{};
    for (int b = 0; b < 256; ++b) {
        int k = kBad;
        if (b <= 0x7F)
            k = kAscii;
        else if (b <= 0x8F)
            k = kCont80;
        else if (b <= 0x9F)
            k = kCont90;
        else if (b <= 0xBF)
            k = kContA0;
        else if (b <= 0xC1)
            k = kBad;
        else if (b <= 0xDF)
            k = kLead2;
        else if (b == 0xE0)
            k = kLeadE0;
        else if (b == 0xED)
            k = kLeadED;
        else if (b <= 0xEF)
            k = kLead3;
        else if (b == 0xF0)
            k = kLeadF0;
        else if (b <= 0xF3)
            k = kLead4;
        else if (b == 0xF4)
            k = kLeadF4;
        c[static_cast<std::size_t>(b)] = static_cast<uint8_t>(k);
    }
    return c;
}

constexpr std::array<uint8_t, std::size_t{kStates} * kClasses> MakeTransitions() {
    std::array<uint8_t, std::size_t{kStates} * kClasses> t{};
    for (auto& v : t) v = sReject;
    auto set = [&t](int state, int cls, int next) {
        t[static_cast<std::size_t>(state * kClasses + cls)] = static_cast<uint8_t>(next);
    };
    // Between characters.
    set(sAccept, kAscii, sAccept);
    set(sAccept, kLead2, sNeed1);
    set(sAccept, kLeadE0, sAfterE0);
    set(sAccept, kLead3, sNeed2);
    set(sAccept, kLeadED, sAfterED);
    set(sAccept, kLeadF0, sAfterF0);
    set(sAccept, kLead4, sNeed3);
    set(sAccept, kLeadF4, sAfterF4);
    // Inside a character.
    for (int cont : {kCont80, kCont90, kContA0}) {
        set(sNeed1, cont, sAccept);
        set(sNeed2, cont, sNeed1);
        set(sNeed3, cont, sNeed2);
    }
    set(sAfterE0, kContA0, sNeed1);
    set(sAfterED, kCont80, sNeed1);
    set(sAfterED, kCont90, sNeed1);
    set(sAfterF0, kCont90, sNeed2);
    set(sAfterF0, kContA0, sNeed2);
    set(sAfterF4, kCont80, sNeed2);
    return t;
}

constexpr auto kClassOf = MakeClasses();
constexpr auto kNext = MakeTransitions();

}  // namespace

bool Utf8Validator::Feed(std::span<const uint8_t> bytes) {
    uint8_t state = state_;
    const uint8_t* p = bytes.data();
    const uint8_t* const end = p + bytes.size();
    while (p != end) {
        if (state == sAccept) {
            // Plain ASCII, eight bytes at a time.
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull) break;
                p += 8;
            }
            if (p == end) break;
        }
        state = kNext[static_cast<std::size_t>(state * int{kClasses} + kClassOf[*p++])];
        if (state == sReject) break;
    }
    state_ = state;
    return state != sReject;
}

bool IsValidUtf8(std::span<const uint8_t> bytes) {
    Utf8Validator v;
    return v.Feed(bytes) && v.Complete();
}

}  // namespace Trelvani::Networking
