// Runs a fuzz target without libFuzzer: every file of the given corpus directories, then a fixed
// number of deterministic mutations of them (bit flips, truncation, byte insertion and
// overwrite, splicing). Exits non-zero only if the target crashes (which ends the process).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// The fixed start value makes every run draw the same sequence. It must not be zero, since shifts
// and xors would keep it zero.
uint64_t state = 0x9E3779B97F4A7C15ull;
uint64_t Next() {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}
}  // namespace

int main(int argc, char** argv) {
    long mutations = 20000;
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The prefix is 12 characters long, so "--mutations=500" parses "500". Text that is no
        // number gives 0, and only the seeds run.
        if (arg.rfind("--mutations=", 0) == 0) {
            mutations = std::strtol(arg.c_str() + 12, nullptr, 10);
            continue;
        }
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // With the error code, a directory that cannot be opened gives an empty range instead of
        // an exception.
        for (auto& e : std::filesystem::directory_iterator(arg, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        // Directory order is unspecified; sorting keeps the seed indices, and so the mutations,
        // repeatable.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    // The empty seed tests empty input and keeps the modulo by seeds.size() below from dividing by
    // zero.
    seeds.push_back({});
    for (auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    for (long n = 0; n < mutations; ++n) {
        std::vector<uint8_t> in = seeds[Next() % seeds.size()];
        int edits = 1 + static_cast<int>(Next() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (Next() % 5) {
                case 0:
                    // The emptiness checks here and below avoid a modulo by zero.
                    if (!in.empty())
                        in[Next() % in.size()] ^= static_cast<uint8_t>(1u << (Next() % 8));
                    break;
                case 1:
                    // The new size is below the old one, so 5 bytes become 0 to 4.
                    if (!in.empty()) in.resize(Next() % in.size());
                    break;
                case 2:
                    // The extra position allows insertion at the end, and into an empty input.
                    in.insert(in.begin() + static_cast<long>(Next() % (in.size() + 1)),
                              static_cast<uint8_t>(Next()));
                    break;
                case 3:
                    if (!in.empty())
                        in[Next() % in.size()] = static_cast<uint8_t>(Next() % 2 ? 0xFF : Next());
                    break;
                case 4: {
                    // The tail comes from a stored seed, not from the copy being edited, so
                    // growing the copy cannot invalidate the source range.
                    const auto& other = seeds[Next() % seeds.size()];
                    if (other.empty()) break;
                    std::size_t from = Next() % other.size();
                    in.insert(in.end(), other.begin() + static_cast<long>(from), other.end());
                    break;
                }
            }
        }
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), mutations);
    return 0;
}
