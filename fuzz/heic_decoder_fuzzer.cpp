// Feeds arbitrary bytes to the HEIF module's decoder, with the limits Mivo reads images with.
// Beyond crashes and sanitizer reports it checks what the readers rely on: a decoded image is
// never empty and keeps the limits, a refusal carries no image.
#include "engine/images/heif_codec_module.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" const mivo::HeifCodecModuleFunctions* mivo_heif_codec_functions();

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "heic_decoder_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr mivo::HeifDecodeLimits limits{32768, 100'000'000};
    mivo::HeifDecodeAnswer answer;
    mivo_heif_codec_functions()->decode(data, qsizetype(size), limits, answer);
    if (answer.outcome == mivo::HeifDecodeOutcome::decoded) {
        const QImage& image = answer.image;
        if (image.isNull() || image.width() > limits.maximumSide || image.height() > limits.maximumSide ||
            qint64(image.width()) * image.height() > limits.maximumPixels) {
            fail("a decoded image outside the limits");
        }
    } else if (!answer.image.isNull()) {
        fail("a refusal with an image");
    }
    return 0;
}
