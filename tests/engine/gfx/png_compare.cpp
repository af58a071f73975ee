// Compares two PNG images of the same size, tolerant of small antialiasing differences.
// usage: png_compare ACTUAL EXPECTED [--max-bad-fraction F] [--channel-tolerance T]
// A pixel is bad when one of its channels differs by more than T (default 40). The images match
// when at most F (default 0.005) of the pixels are bad. Exit 0 on a match, 1 otherwise.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: png_compare ACTUAL EXPECTED [--max-bad-fraction F] [--channel-tolerance T]\n");
        return 2;
    }
    double maxBad = 0.005;
    int tolerance = 40;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--max-bad-fraction")) maxBad = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--channel-tolerance")) tolerance = std::atoi(argv[i + 1]);
    }
    SDL_Surface* a0 = IMG_Load(argv[1]);
    SDL_Surface* b0 = IMG_Load(argv[2]);
    if (!a0 || !b0) {
        std::fprintf(stderr, "cannot read %s\n", !a0 ? argv[1] : argv[2]);
        return 1;
    }
    SDL_Surface* a = SDL_ConvertSurfaceFormat(a0, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_Surface* b = SDL_ConvertSurfaceFormat(b0, SDL_PIXELFORMAT_ABGR8888, 0);
    if (!a || !b || a->w != b->w || a->h != b->h) {
        std::fprintf(stderr, "sizes differ: %dx%d vs %dx%d\n", a0->w, a0->h, b0->w, b0->h);
        return 1;
    }
    long bad = 0;
    double sum = 0;
    for (int y = 0; y < a->h; ++y) {
        auto* pa = static_cast<Uint8*>(a->pixels) + y * a->pitch;
        auto* pb = static_cast<Uint8*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                int d = std::abs(int(pa[x * 4 + c]) - int(pb[x * 4 + c]));
                sum += d;
                if (d > worst) worst = d;
            }
            if (worst > tolerance) ++bad;
        }
    }
    const double total = double(a->w) * a->h;
    std::printf("bad pixels %ld of %.0f (%.4f%%), mean channel difference %.3f\n", bad, total,
                100.0 * bad / total, sum / (total * 3));
    return bad <= maxBad * total ? 0 : 1;
}
