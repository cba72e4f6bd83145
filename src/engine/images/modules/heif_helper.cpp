// The HEIF helper: reads or writes one HEIC image for Mivo and ends (see heif_helper_protocol.h).
// libheif and the codecs Debian's libheif links (libde265, x265, libaom, dav1d) are loaded here
// and never in Mivo: libheif 1.15 asserts on some damaged files, which ends only this process.

#include "engine/images/heif_helper_protocol.h"
#include "engine/images/modules/heif_image_codec.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace mivo::heif_helper;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::int64_t kMiB = 1024 * 1024;

/// Bounds the helper's private memory (RLIMIT_DATA: heap, anonymous mappings, thread stacks;
/// not the mapped file or the shared answer), so that a file that makes libheif allocate
/// without end fails an allocation here: `pixels` of the largest image the work may make,
/// `bytesPerPixel` each, on top of what the codecs' threads and tables take.
/// Not under AddressSanitizer, whose shadow memory is such a mapping.
void boundMemory(std::int64_t pixels, std::int64_t bytesPerPixel, std::int64_t inputBytes) {
    if (kAddressSanitizer) {
        return;
    }
    const std::int64_t threads = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t bound = 512 * kMiB + threads * 32 * kMiB + 2 * inputBytes + pixels * bytesPerPixel;
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0) {
        return;
    }
    // The soft limit only, so that a later, larger bound of the same run can still be set.
    limit.rlim_cur =
        limit.rlim_max == RLIM_INFINITY ? rlim_t(bound) : std::min(rlim_t(bound), limit.rlim_max);
    ::setrlimit(RLIMIT_DATA, &limit);
}

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

/// A read-only mapping of a whole descriptor, unmapped with its owner.
struct Mapping {
    void* address = MAP_FAILED;
    std::size_t size = 0;

    explicit Mapping(int fd) {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_size <= 0) {
            return;
        }
        size = std::size_t(status.st_size);
        address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ~Mapping() {
        if (address != MAP_FAILED) {
            ::munmap(address, size);
        }
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool isValid() const { return address != MAP_FAILED; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(address); }
};

int runDecode(const DecodeLimits& limits) {
    if (!canDecode()) {
        return kUnsupported;
    }
    const Mapping input(kInputDescriptor);
    if (!input.isValid()) {
        return kFailed;
    }
    // As much as the largest image the limits let through takes: the decoder's planes, its
    // conversion to RGB and libde265's pictures. What a file declares cannot bound it: the coded
    // picture may be larger than the image's declared size.
    boundMemory(limits.maximumPixels, 16, std::int64_t(input.size));
    void* answer = MAP_FAILED;
    std::size_t answerSize = 0;
    const DecodeOutcome outcome =
        decode(input.bytes(), input.size, limits,
               [&](int width, int height, int channels, std::size_t& stride) -> std::uint8_t* {
                   // Rows of whole 32-bit words, as Qt's images keep them.
                   stride = (std::size_t(width) * std::size_t(channels) + 3) & ~std::size_t(3);
                   answerSize = kPixelsOffset + stride * std::size_t(height);
                   if (::ftruncate(kOutputDescriptor, off_t(answerSize)) != 0) {
                       return nullptr;
                   }
                   answer =
                       ::mmap(nullptr, answerSize, PROT_READ | PROT_WRITE, MAP_SHARED, kOutputDescriptor, 0);
                   if (answer == MAP_FAILED) {
                       return nullptr;
                   }
                   DecodedHeader header;
                   header.width = std::uint32_t(width);
                   header.height = std::uint32_t(height);
                   header.channels = std::uint32_t(channels);
                   header.stride = stride;
                   std::memcpy(answer, &header, sizeof header);
                   return static_cast<std::uint8_t*>(answer) + kPixelsOffset;
               });
    switch (outcome) {
    case DecodeOutcome::decoded:
        return kDone;
    case DecodeOutcome::tooLarge:
        return kTooLarge;
    case DecodeOutcome::unreadable:
        break;
    }
    return kFailed;
}

int runEncode() {
    if (!canEncode()) {
        return kUnsupported;
    }
    const Mapping input(kInputDescriptor);
    EncodeRequest request;
    if (!input.isValid() || input.size < kPixelsOffset) {
        return kBadRequest;
    }
    std::memcpy(&request, input.bytes(), sizeof request);
    const std::size_t rowBytes = std::size_t(request.width) * 4;
    if (request.magic != kEncodeMagic || request.width < 1 || request.height < 1 ||
        request.width > 1u << 20 || request.height > 1u << 20 || request.stride < rowBytes ||
        (input.size - kPixelsOffset) / request.stride < request.height) {
        return kBadRequest;
    }
    // x265's look-ahead and reference pictures, and the planes it is handed.
    boundMemory(std::int64_t(request.width) * request.height, 32, 0);
    EncodeSource source;
    source.pixels = input.bytes() + kPixelsOffset;
    source.width = int(request.width);
    source.height = int(request.height);
    source.stride = std::size_t(request.stride);
    source.alpha = request.alpha != 0;
    std::vector<std::uint8_t> encoded;
    if (!encode(source, request.quality, encoded)) {
        return kFailed;
    }
    return writeAll(kOutputDescriptor, encoded.data(), encoded.size()) ? kDone : kBadRequest;
}

int run(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == kDecodeCommand && argc == 4) {
        const std::optional<std::int64_t> side = number(argv[2]);
        const std::optional<std::int64_t> pixels = number(argv[3]);
        if (!side || !pixels) {
            return kBadRequest;
        }
        return runDecode(DecodeLimits{*side, *pixels});
    }
    if (command == kEncodeCommand && argc == 2) {
        return runEncode();
    }
    return kBadRequest;
}

} // namespace

int main(int argc, char** argv) {
    // Ended without the exit handlers: nothing is left to flush, and x265 keeps a block of every
    // encoder it opened, which a leak checker would report at exit.
    std::_Exit(run(argc, argv));
}
