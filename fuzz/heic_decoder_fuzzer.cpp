// Feeds arbitrary bytes to the HEIF helper's decoder, with the limits Mivo reads images with.
// Beyond crashes and sanitizer reports it checks what the helper relies on: pixels are asked for
// once, within the limits, and a decode always asks for them.
#include "engine/images/modules/heif_image_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "heic_decoder_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mivo::heif_helper;
    constexpr DecodeLimits limits{32768, 100'000'000};
    std::vector<std::uint8_t> pixels;
    int asked = 0;
    const DecodeOutcome outcome = decode(
        data, size, limits, [&](int width, int height, int channels, std::size_t& stride) -> std::uint8_t* {
            ++asked;
            if (width < 1 || height < 1 || width > limits.maximumSide || height > limits.maximumSide ||
                std::int64_t(width) * height > limits.maximumPixels || (channels != 3 && channels != 4)) {
                fail("pixels asked for outside the limits");
            }
            stride = std::size_t(width) * std::size_t(channels);
            pixels.resize(stride * std::size_t(height));
            return pixels.data();
        });
    if (asked > 1) {
        fail("pixels asked for twice");
    }
    if (outcome == DecodeOutcome::decoded && asked != 1) {
        fail("a decode without pixels");
    }
    return 0;
}
