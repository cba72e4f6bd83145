// The HEIF module: libheif and the codecs it pulls in (libde265, x265, and the AV1 libraries
// Debian's libheif links as well) are loaded only by a process that reads or writes HEIC.

#include "engine/images/heif_codec_module.h"
#include "engine/images/modules/heif_derived_size.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <limits>
#include <memory>
#include <mutex>

namespace {

using mivo::HeifDecodeAnswer;
using mivo::HeifDecodeLimits;
using mivo::HeifDecodeOutcome;

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct DecodingOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<const heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<const heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;
using DecodingOptions = std::unique_ptr<heif_decoding_options, DecodingOptionsFree>;

bool within(qint64 width, qint64 height, const HeifDecodeLimits& limits) {
    return width <= limits.maximumSide && height <= limits.maximumSide &&
           width <= limits.maximumPixels / height;
}

bool refusedForSize(const heif_error& error) {
    return error.code == heif_error_Memory_allocation_error &&
           error.subcode == heif_suberror_Security_limit_exceeded;
}

HeifDecodeOutcome decodeInto(const uchar* data, qsizetype size, const HeifDecodeLimits& limits,
                             QImage& decoded) {
    if (size < 12 || size > std::numeric_limits<int>::max()) {
        return HeifDecodeOutcome::unreadable;
    }
    Context context(heif_context_alloc());
    if (!context) {
        return HeifDecodeOutcome::unreadable;
    }
    // libheif refuses a larger side itself while it reads the boxes; the pixel count is checked
    // below, before anything is decoded.
    heif_context_set_maximum_image_size_limit(context.get(), int(limits.maximumSide));
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size_t(size), nullptr);
    if (error.code != heif_error_Ok) {
        return refusedForSize(error) ? HeifDecodeOutcome::tooLarge : HeifDecodeOutcome::unreadable;
    }
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    Handle handle(primary);
    if (error.code != heif_error_Ok || !handle) {
        return refusedForSize(error) ? HeifDecodeOutcome::tooLarge : HeifDecodeOutcome::unreadable;
    }
    // The stored size and the size after rotation and crop: a file may declare either wrong.
    const qint64 sizes[][2] = {
        {heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get())},
        {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())}};
    for (const auto& [width, height] : sizes) {
        if (width < 1 || height < 1) {
            return HeifDecodeOutcome::unreadable;
        }
        if (!within(width, height, limits)) {
            return HeifDecodeOutcome::tooLarge;
        }
    }
    // A grid's or overlay's canvas is allocated from its own description, not from "ispe".
    const std::optional<QList<mivo::HeifDerivedCanvas>> canvases = mivo::heifDerivedCanvases(data, size);
    if (!canvases) {
        return HeifDecodeOutcome::unreadable;
    }
    for (const mivo::HeifDerivedCanvas& canvas : *canvases) {
        if (canvas.width < 1 || canvas.height < 1) {
            return HeifDecodeOutcome::unreadable;
        }
        if (!within(canvas.width, canvas.height, limits)) {
            return HeifDecodeOutcome::tooLarge;
        }
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    DecodingOptions options(heif_decoding_options_alloc());
    if (!options) {
        return HeifDecodeOutcome::unreadable;
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* decodedImage = nullptr;
    error =
        heif_decode_image(handle.get(), &decodedImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    Image image(decodedImage);
    if (error.code != heif_error_Ok || !image) {
        return refusedForSize(error) ? HeifDecodeOutcome::tooLarge : HeifDecodeOutcome::unreadable;
    }
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || width < 1 || height < 1 || !within(width, height, limits) ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        return HeifDecodeOutcome::unreadable;
    }
    const int rowBytes = width * (alpha ? 4 : 3);
    if (stride < rowBytes) {
        return HeifDecodeOutcome::unreadable;
    }
    QImage result(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (result.isNull()) {
        return HeifDecodeOutcome::unreadable;
    }
    for (int row = 0; row < height; ++row) {
        std::memcpy(result.scanLine(row), plane + qsizetype(row) * stride, size_t(rowBytes));
    }
    decoded = std::move(result);
    return HeifDecodeOutcome::decoded;
}

heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

bool encodeInto(const QImage& source, int quality, QByteArray& encoded) {
    if (source.isNull()) {
        return false;
    }
    const bool alpha = source.hasAlphaChannel();
    const QImage pixels = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull()) {
        return false;
    }
    Context context(heif_context_alloc());
    if (!context) {
        return false;
    }
    heif_encoder* made = nullptr;
    heif_error error = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &made);
    Encoder encoder(made);
    if (error.code != heif_error_Ok || !encoder) {
        return false;
    }
    if (quality >= 0 &&
        heif_encoder_set_lossy_quality(encoder.get(), std::min(quality, 100)).code != heif_error_Ok) {
        return false;
    }
    heif_image* created = nullptr;
    error = heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &created);
    Image image(created);
    if (error.code != heif_error_Ok || !image) {
        return false;
    }
    if (heif_image_add_plane(created, heif_channel_interleaved, pixels.width(), pixels.height(), 8).code !=
        heif_error_Ok) {
        return false;
    }
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(created, heif_channel_interleaved, &stride);
    const qsizetype rowBytes = qsizetype(pixels.width()) * (alpha ? 4 : 3);
    if (!plane || stride < rowBytes) {
        return false;
    }
    for (int row = 0; row < pixels.height(); ++row) {
        std::memcpy(plane + qsizetype(row) * stride, pixels.constScanLine(row), size_t(rowBytes));
    }
    heif_image_handle* written = nullptr;
    error = heif_context_encode_image(context.get(), created, encoder.get(), nullptr, &written);
    Handle handle(written);
    if (error.code != heif_error_Ok) {
        return false;
    }
    heif_writer writer{1, &appendTo};
    QByteArray bytes;
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok || bytes.isEmpty()) {
        return false;
    }
    encoded = std::move(bytes);
    return true;
}

void initialise() {
    // Never undone: the module stays loaded for the process.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

bool canDecode() {
    initialise();
    return heif_have_decoder_for_format(heif_compression_HEVC) != 0;
}

bool canEncode() {
    initialise();
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

void decode(const uchar* data, qsizetype size, const HeifDecodeLimits& limits, HeifDecodeAnswer& answer) {
    initialise();
    answer = {};
    try {
        answer.outcome = decodeInto(data, size, limits, answer.image);
    } catch (...) {
        answer = {};
    }
}

bool encode(const QImage& image, int quality, QByteArray& encoded) {
    initialise();
    try {
        return encodeInto(image, quality, encoded);
    } catch (...) {
        return false;
    }
}

constexpr mivo::HeifCodecModuleFunctions kFunctions{&canDecode, &canEncode, &decode, &encode};

} // namespace

extern "C" __attribute__((visibility("default"))) const mivo::HeifCodecModuleFunctions*
mivo_heif_codec_functions() {
    return &kFunctions;
}
