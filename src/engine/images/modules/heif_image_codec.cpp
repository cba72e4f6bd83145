#include "engine/images/modules/heif_image_codec.h"

#include "engine/images/heif_helper_protocol.h"
#include "engine/images/modules/heif_derived_size.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace mivo::heif_helper {

namespace {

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
struct NclxFree {
    void operator()(heif_color_profile_nclx* profile) const { heif_nclx_color_profile_free(profile); }
};
struct DecodingOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<const heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<const heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;
using DecodingOptions = std::unique_ptr<heif_decoding_options, DecodingOptionsFree>;

void initialise() {
    // Never undone: the helper ends after one request.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

bool within(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    return width <= limits.maximumSide && height <= limits.maximumSide &&
           width <= limits.maximumPixels / height;
}

bool refusedForSize(const heif_error& error) {
    return error.code == heif_error_Memory_allocation_error &&
           error.subcode == heif_suberror_Security_limit_exceeded;
}

DecodeOutcome decodeInto(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                         const PixelDestination& destination) {
    if (size < 12 || size > std::size_t(std::numeric_limits<int>::max())) {
        return DecodeOutcome::unreadable;
    }
    Context context(heif_context_alloc());
    if (!context) {
        return DecodeOutcome::unreadable;
    }
    // libheif refuses a larger side itself while it reads the boxes; the pixel count is checked
    // below, before anything is decoded.
    heif_context_set_maximum_image_size_limit(context.get(), int(limits.maximumSide));
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (error.code != heif_error_Ok) {
        return refusedForSize(error) ? DecodeOutcome::tooLarge : DecodeOutcome::unreadable;
    }
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    Handle handle(primary);
    if (error.code != heif_error_Ok || !handle) {
        return refusedForSize(error) ? DecodeOutcome::tooLarge : DecodeOutcome::unreadable;
    }
    // The stored size and the size after rotation and crop: a file may declare either wrong.
    const std::int64_t sizes[][2] = {
        {heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get())},
        {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())}};
    for (const auto& [width, height] : sizes) {
        if (width < 1 || height < 1) {
            return DecodeOutcome::unreadable;
        }
        if (!within(width, height, limits)) {
            return DecodeOutcome::tooLarge;
        }
    }
    // A grid's or overlay's canvas is allocated from its own description, not from "ispe".
    const std::optional<std::vector<HeifDerivedCanvas>> canvases =
        heifDerivedCanvases(data, std::ptrdiff_t(size));
    if (!canvases) {
        return DecodeOutcome::unreadable;
    }
    for (const HeifDerivedCanvas& canvas : *canvases) {
        if (canvas.width < 1 || canvas.height < 1) {
            return DecodeOutcome::unreadable;
        }
        if (!within(canvas.width, canvas.height, limits)) {
            return DecodeOutcome::tooLarge;
        }
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    DecodingOptions options(heif_decoding_options_alloc());
    if (!options) {
        return DecodeOutcome::unreadable;
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* decodedImage = nullptr;
    error =
        heif_decode_image(handle.get(), &decodedImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    Image image(decodedImage);
    if (error.code != heif_error_Ok || !image) {
        return refusedForSize(error) ? DecodeOutcome::tooLarge : DecodeOutcome::unreadable;
    }
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || width < 1 || height < 1 || !within(width, height, limits) ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        return DecodeOutcome::unreadable;
    }
    const int channels = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    if (stride < 0 || std::size_t(stride) < rowBytes) {
        return DecodeOutcome::unreadable;
    }
    std::size_t outputStride = 0;
    std::uint8_t* output = destination(width, height, channels, outputStride);
    if (!output || outputStride < rowBytes) {
        return DecodeOutcome::unreadable;
    }
    for (int row = 0; row < height; ++row) {
        std::memcpy(output + std::size_t(row) * outputStride, plane + std::size_t(row) * std::size_t(stride),
                    rowBytes);
    }
    return DecodeOutcome::decoded;
}

heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<const std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(userdata)->insert(
        static_cast<std::vector<std::uint8_t>*>(userdata)->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

int red(std::uint32_t pixel) { return int(pixel >> 16 & 0xff); }
int green(std::uint32_t pixel) { return int(pixel >> 8 & 0xff); }
int blue(std::uint32_t pixel) { return int(pixel & 0xff); }

/// Full-range BT.601 (the matrix libheif writes by default) of 8-bit R, G, B: the sums in float,
/// rounded half up and clamped, as libheif's own conversion does them, so that the planes match
/// what it would have made of the same pixels.
struct YCbCrMatrix {
    static constexpr float kr = 0.299f;
    static constexpr float kb = 0.114f;
    static constexpr float kg = 1 - kr - kb;
    static constexpr float cbR = -kr / (1 - kb) / 2;
    static constexpr float cbG = -kg / (1 - kb) / 2;
    static constexpr float crG = -kg / (1 - kr) / 2;
    static constexpr float crB = -kb / (1 - kr) / 2;

    static uint8_t clamped(float value) {
        const long rounded = long(value + 0.5f);
        return uint8_t(std::clamp<long>(rounded, 0, 255));
    }
    static uint8_t luma(int r, int g, int b) {
        return clamped(float(r) * kr + float(g) * kg + float(b) * kb);
    }
    static uint8_t cb(int r, int g, int b) {
        return clamped(float(r) * cbR + float(g) * cbG + float(b) * 0.5f + 128);
    }
    static uint8_t cr(int r, int g, int b) {
        return clamped(float(r) * 0.5f + float(g) * crG + float(b) * crB + 128);
    }
};

struct Planes {
    uint8_t* y = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    int yStride = 0;
    int cbStride = 0;
    int crStride = 0;
};

const std::uint32_t* sourceRow(const EncodeSource& source, int y) {
    return reinterpret_cast<const std::uint32_t*>(source.pixels + std::size_t(y) * source.stride);
}

/// Rows [first, end) of an opaque image into Y and 4:2:0 Cb/Cr; `first` is even. A chroma sample
/// is the truncated mean of its 2 × 2 block (of 2 or 1 pixels at an odd right or bottom edge),
/// converted.
void toYCbCr420(const EncodeSource& source, const Planes& planes, int first, int end) {
    const int width = source.width;
    const int height = source.height;
    for (int y = first; y < end; ++y) {
        const std::uint32_t* line = sourceRow(source, y);
        uint8_t* out = planes.y + std::size_t(y) * std::size_t(planes.yStride);
        for (int x = 0; x < width; ++x) {
            out[x] = YCbCrMatrix::luma(red(line[x]), green(line[x]), blue(line[x]));
        }
    }
    for (int y = first; y < end; y += 2) {
        const std::uint32_t* top = sourceRow(source, y);
        const std::uint32_t* bottom = y + 1 < height ? sourceRow(source, y + 1) : top;
        const int rows = y + 1 < height ? 2 : 1;
        uint8_t* cb = planes.cb + std::size_t(y / 2) * std::size_t(planes.cbStride);
        uint8_t* cr = planes.cr + std::size_t(y / 2) * std::size_t(planes.crStride);
        for (int x = 0; x < width; x += 2) {
            const int columns = x + 1 < width ? 2 : 1;
            const int count = rows * columns;
            const std::uint32_t left = top[x];
            const std::uint32_t right = top[x + columns - 1];
            int r = red(left);
            int g = green(left);
            int b = blue(left);
            if (columns == 2) {
                r += red(right);
                g += green(right);
                b += blue(right);
            }
            if (rows == 2) {
                const std::uint32_t below = bottom[x];
                const std::uint32_t belowRight = bottom[x + columns - 1];
                r += red(below);
                g += green(below);
                b += blue(below);
                if (columns == 2) {
                    r += red(belowRight);
                    g += green(belowRight);
                    b += blue(belowRight);
                }
            }
            r /= count;
            g /= count;
            b /= count;
            cb[x / 2] = YCbCrMatrix::cb(r, g, b);
            cr[x / 2] = YCbCrMatrix::cr(r, g, b);
        }
    }
}

/// An opaque image as YCbCr 4:2:0, converted in bands of rows on several threads: the encoder
/// wants 4:2:0, and libheif's conversion of an RGB image runs on one thread while every encoder
/// thread waits for it.
Image opaqueYCbCr420(const EncodeSource& source) {
    const int width = source.width;
    const int height = source.height;
    heif_image* created = nullptr;
    if (heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &created).code !=
            heif_error_Ok ||
        !created) {
        return {};
    }
    Image image(created);
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    if (heif_image_add_plane(created, heif_channel_Y, width, height, 8).code != heif_error_Ok ||
        heif_image_add_plane(created, heif_channel_Cb, chromaWidth, chromaHeight, 8).code != heif_error_Ok ||
        heif_image_add_plane(created, heif_channel_Cr, chromaWidth, chromaHeight, 8).code != heif_error_Ok) {
        return {};
    }
    // libheif's default profile, full-range BT.601: what it assumes of an RGB image it converts
    // itself, told to the encoder the same way, so the file is the one the RGB image would give.
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(heif_nclx_color_profile_alloc());
    if (!nclx) {
        return {};
    }
    if (heif_image_set_nclx_color_profile(created, nclx.get()).code != heif_error_Ok) {
        return {};
    }
    Planes planes;
    planes.y = heif_image_get_plane(created, heif_channel_Y, &planes.yStride);
    planes.cb = heif_image_get_plane(created, heif_channel_Cb, &planes.cbStride);
    planes.cr = heif_image_get_plane(created, heif_channel_Cr, &planes.crStride);
    if (!planes.y || !planes.cb || !planes.cr) {
        return {};
    }
    // Bands of an even number of rows, so that no chroma row is shared between two of them.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int band = std::max(64, (height / threads + 1) & ~1);
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    try {
        for (int first = band; first < height; first += band) {
            workers.emplace_back(toYCbCr420, std::cref(source), std::cref(planes), first,
                                 std::min(height, first + band));
        }
    } catch (const std::system_error&) {
        // Too few threads: what was not handed out is converted here.
        const int handedOut = band * int(workers.size() + 1);
        toYCbCr420(source, planes, std::min(height, handedOut), height);
    }
    toYCbCr420(source, planes, 0, std::min(height, band));
    for (std::thread& worker : workers) {
        worker.join();
    }
    return image;
}

/// An image with alpha, as interleaved 8-bit RGBA, which libheif converts for the encoder.
Image interleavedRgba(const EncodeSource& source) {
    heif_image* created = nullptr;
    if (heif_image_create(source.width, source.height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          &created)
                .code != heif_error_Ok ||
        !created) {
        return {};
    }
    Image image(created);
    if (heif_image_add_plane(created, heif_channel_interleaved, source.width, source.height, 8).code !=
        heif_error_Ok) {
        return {};
    }
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(created, heif_channel_interleaved, &stride);
    const std::size_t rowBytes = std::size_t(source.width) * 4;
    if (!plane || stride < 0 || std::size_t(stride) < rowBytes) {
        return {};
    }
    for (int row = 0; row < source.height; ++row) {
        std::memcpy(plane + std::size_t(row) * std::size_t(stride),
                    source.pixels + std::size_t(row) * source.stride, rowBytes);
    }
    return image;
}

bool encodeInto(const EncodeSource& source, int quality, std::vector<std::uint8_t>& encoded) {
    const std::size_t rowBytes = std::size_t(source.width) * 4;
    if (!source.pixels || source.width < 1 || source.height < 1 || source.stride < rowBytes) {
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
    // The names are x265's: a setting the encoder does not take leaves its default.
    for (const EncoderParameter& parameter : kEncoderParameters) {
        heif_encoder_set_parameter(encoder.get(), parameter.name, parameter.value);
    }
    const Image image = source.alpha ? interleavedRgba(source) : opaqueYCbCr420(source);
    if (!image) {
        return false;
    }
    heif_image_handle* written = nullptr;
    // libheif only reads the image it is given.
    error = heif_context_encode_image(context.get(), const_cast<heif_image*>(image.get()), encoder.get(),
                                      nullptr, &written);
    Handle handle(written);
    if (error.code != heif_error_Ok) {
        return false;
    }
    heif_writer writer{1, &appendTo};
    std::vector<std::uint8_t> bytes;
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok || bytes.empty()) {
        return false;
    }
    encoded = std::move(bytes);
    return true;
}

} // namespace

bool canDecode() {
    initialise();
    return heif_have_decoder_for_format(heif_compression_HEVC) != 0;
}

bool canEncode() {
    initialise();
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

DecodeOutcome decode(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                     const PixelDestination& destination) {
    initialise();
    try {
        return decodeInto(data, size, limits, destination);
    } catch (...) {
        return DecodeOutcome::unreadable;
    }
}

bool encode(const EncodeSource& source, int quality, std::vector<std::uint8_t>& encoded) {
    initialise();
    try {
        return encodeInto(source, quality, encoded);
    } catch (...) {
        return false;
    }
}

} // namespace mivo::heif_helper
