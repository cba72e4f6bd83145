#include "engine/images/heif_codec.h"

#include "engine/images/heif_helper_protocol.h"
#include "engine/images/rule_image_source_resolution.h"
#include "platform/child_ending_with_parent.h"
#include "platform/child_spawn_attributes.h"
#include "platform/helper_files.h"

#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcHeif, "mivo.engine.images")

using Case = RuleImageActionError::Case;
namespace protocol = heif_helper;

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) {
        return quint32(quint8(bytes.at(at + i)));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

/// A file descriptor closed with its owner.
class Descriptor final {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

/// How a helper's run ended: its exit status, or none when it did not exit by itself (a signal,
/// the time limit, a stop, or no start at all).
using HelperEnd = std::optional<int>;

/// Runs the helper with `arguments`, `input` as its descriptor 3 and `output` as its 4, standard
/// input and output /dev/null, its standard error ours, every other descriptor closed, the
/// default signal dispositions and an empty signal mask. It stays in Mivo's process group, which
/// the adopted-child reaper leaves to those who started its members, and ends with Mivo, or
/// with this thread (which waits for it here). Blocks until it has ended, or killed it past
/// `limit` or at `stop`. Throws HelperMissingError when the helper is not installed.
HelperEnd runHelper(const QStringList& arguments, int input, int output, std::chrono::milliseconds limit,
                    const HeifWorkStop* stop) {
    const QString program = helperFilePath(HelperKind::program, QStringLiteral(MIVO_HEIF_HELPER));
    // Above the descriptors they are given as, so that neither is overwritten by the other.
    const Descriptor inputCopy(::fcntl(input, F_DUPFD_CLOEXEC, 10));
    const Descriptor outputCopy(::fcntl(output, F_DUPFD_CLOEXEC, 10));
    if (!inputCopy.isOpen() || !outputCopy.isOpen()) {
        qCWarning(lcHeif) << "HEIF helper not started:" << std::strerror(errno);
        return std::nullopt;
    }
    const ChildCommand command = childEndingWithParent(program, arguments);
    std::vector<QByteArray> texts{QFile::encodeName(command.program)};
    for (const QString& argument : command.arguments) {
        texts.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, inputCopy.get(), protocol::kInputDescriptor);
    posix_spawn_file_actions_adddup2(&actions, outputCopy.get(), protocol::kOutputDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, protocol::kOutputDescriptor + 1);
    ChildSpawnAttributes attributes;
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        qCWarning(lcHeif) << "HEIF helper not started:" << std::strerror(spawned);
        return std::nullopt;
    }
    // The call, not glibc 2.36's declaration of it, which lacks C linkage.
    const Descriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    bool killed = !ended.isOpen();
    if (ended.isOpen()) {
        std::array<pollfd, 2> watched{pollfd{ended.get(), POLLIN, 0},
                                      pollfd{stop ? stop->descriptor() : -1, POLLIN, 0}};
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                qCWarning(lcHeif) << "HEIF helper killed after" << limit.count() << "ms";
                killed = true;
                break;
            }
            const int ready =
                ::poll(watched.data(), watched.size(), int(std::min<qint64>(left.count(), 60'000)));
            if (ready < 0 && errno != EINTR) {
                killed = true;
                break;
            }
            if (watched[0].revents != 0) {
                break;
            }
            if (watched[1].revents != 0) {
                killed = true;
                break;
            }
        }
    }
    if (killed) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed) {
        return std::nullopt;
    }
    if (WIFSIGNALED(status)) {
        qCInfo(lcHeif) << "HEIF helper ended by signal" << WTERMSIG(status);
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

Descriptor newMemoryFile(const char* name) { return Descriptor(::memfd_create(name, MFD_CLOEXEC)); }

/// A mapping of a memory file that a decoded image's pixels lie in, unmapped with the image.
struct PixelMapping {
    void* address = nullptr;
    std::size_t size = 0;
};

void unmapPixels(void* info) {
    auto* mapping = static_cast<PixelMapping*>(info);
    ::munmap(mapping->address, mapping->size);
    delete mapping;
}

/// The image a helper's decode left in `output`, checked against the limits and the memory
/// file's size; none when anything does not fit.
std::optional<QImage> decodedImage(int output) {
    struct stat status {};
    if (::fstat(output, &status) != 0 || status.st_size < off_t(protocol::kPixelsOffset)) {
        return std::nullopt;
    }
    const std::size_t size = std::size_t(status.st_size);
    // Populated at once: the helper has written every page.
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, output, 0);
    if (address == MAP_FAILED) {
        return std::nullopt;
    }
    auto mapping = std::make_unique<PixelMapping>(PixelMapping{address, size});
    protocol::DecodedHeader header;
    std::memcpy(&header, address, sizeof header);
    const std::uint64_t rowBytes = std::uint64_t(header.width) * header.channels;
    if (header.magic != protocol::kDecodedMagic || !imageSizeIsWithinLimits(header.width, header.height) ||
        (header.channels != 3 && header.channels != 4) || header.stride < rowBytes ||
        header.stride % 4 != 0 || (size - protocol::kPixelsOffset) / header.stride < header.height) {
        unmapPixels(mapping.release());
        return std::nullopt;
    }
    const auto* pixels = static_cast<const uchar*>(address) + protocol::kPixelsOffset;
    QImage image(pixels, int(header.width), int(header.height), qsizetype(header.stride),
                 header.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888, &unmapPixels,
                 mapping.get());
    if (image.isNull()) {
        unmapPixels(mapping.release());
        return std::nullopt;
    }
    mapping.release();
    return image;
}

} // namespace

HeifWorkStop::HeifWorkStop()
    : m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HeifWorkStop::~HeifWorkStop() {
    if (m_event >= 0) {
        ::close(m_event);
    }
}

void HeifWorkStop::stop() {
    if (m_event >= 0) {
        const std::uint64_t one = 1;
        // Refused only when the counter is full: it has been fired already.
        [[maybe_unused]] const ssize_t written = ::write(m_event, &one, sizeof one);
    }
}

QString heifTypeIdentifier(const QByteArray& head) {
    if (head.size() < 16 || head.mid(4, 4) != "ftyp") {
        return {};
    }
    // The major brand, then the compatible brands up to the box's end (a minor version between).
    const qsizetype boxEnd = std::min<qsizetype>(head.size(), bigEndian32(head, 0));
    QList<QByteArray> brands{head.mid(8, 4)};
    for (qsizetype at = 16; at + 4 <= boxEnd; at += 4) {
        brands.append(head.mid(at, 4));
    }
    static const std::array<QByteArray, 8> hevcBrands{"heic", "heix", "heim", "heis",
                                                      "hevc", "hevx", "hevm", "hevs"};
    static const std::array<QByteArray, 2> otherCodingBrands{"avif", "avis"};
    static const std::array<QByteArray, 2> genericBrands{"mif1", "msf1"};
    const auto any = [&brands](const auto& set) {
        return std::any_of(brands.cbegin(), brands.cend(), [&set](const QByteArray& brand) {
            return std::find(set.cbegin(), set.cend(), brand) != set.cend();
        });
    };
    if (any(hevcBrands)) {
        return QStringLiteral("public.heic");
    }
    if (any(otherCodingBrands) || !any(genericBrands)) {
        return {};
    }
    return QStringLiteral("public.heif");
}

std::variant<QImage, RuleImageActionError::Case> decodeHeif(int fileDescriptor, const HeifWorkStop* stop) {
    const Descriptor output = newMemoryFile("mivo-heif-decoded");
    if (!output.isOpen()) {
        return Case::unreadableSource;
    }
    const QStringList arguments{QString::fromLatin1(protocol::kDecodeCommand),
                                QString::number(kImageMaximumSide), QString::number(kImageMaximumPixels)};
    const HelperEnd end = runHelper(arguments, fileDescriptor, output.get(), kHeifDecodeTimeLimit, stop);
    if (end == protocol::kTooLarge) {
        return Case::imageTooLarge;
    }
    if (end != protocol::kDone) {
        return Case::unreadableSource;
    }
    std::optional<QImage> image = decodedImage(output.get());
    if (!image) {
        return Case::unreadableSource;
    }
    return std::move(*image);
}

QByteArray encodeHeic(const QImage& image, int quality, const HeifWorkStop* stop) {
    if (image.isNull()) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    // Opaque as 0xffRRGGBB words, which the helper converts to YCbCr itself; with alpha as
    // bytes, which libheif converts.
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
    if (pixels.isNull()) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    const Descriptor input = newMemoryFile("mivo-heif-source");
    const Descriptor output = newMemoryFile("mivo-heif-encoded");
    if (!input.isOpen() || !output.isOpen()) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    protocol::EncodeRequest request;
    request.width = std::uint32_t(pixels.width());
    request.height = std::uint32_t(pixels.height());
    request.alpha = alpha ? 1 : 0;
    request.stride = std::uint64_t(pixels.width()) * 4;
    request.quality = std::clamp(quality, -1, 100);
    const std::size_t size = protocol::kPixelsOffset + std::size_t(request.stride) * request.height;
    if (::ftruncate(input.get(), off_t(size)) != 0) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, input.get(), 0);
    if (address == MAP_FAILED) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    std::memcpy(address, &request, sizeof request);
    auto* rows = static_cast<uchar*>(address) + protocol::kPixelsOffset;
    for (int row = 0; row < pixels.height(); ++row) {
        std::memcpy(rows + std::size_t(row) * request.stride, pixels.constScanLine(row), request.stride);
    }
    ::munmap(address, size);
    const HelperEnd end = runHelper({QString::fromLatin1(protocol::kEncodeCommand)}, input.get(),
                                    output.get(), kHeifEncodeTimeLimit, stop);
    if (end == protocol::kUnsupported) {
        throw RuleImageActionError(Case::unsupportedFormat);
    }
    struct stat status {};
    if (end != protocol::kDone || ::fstat(output.get(), &status) != 0 || status.st_size <= 0 ||
        status.st_size > std::numeric_limits<int>::max()) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    QByteArray encoded(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype read = 0;
    while (read < encoded.size()) {
        const ssize_t got =
            ::pread(output.get(), encoded.data() + read, std::size_t(encoded.size() - read), read);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw RuleImageActionError(Case::fileWriteFailed);
        }
        read += got;
    }
    return encoded;
}

} // namespace mivo
