#include "engine/images/heif_codec.h"

#include "engine/images/heif_codec_module.h"
#include "engine/images/rule_image_source_resolution.h"
#include "platform/helper_files.h"

#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <mutex>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcHeif, "mivo.engine.images")

using Case = RuleImageActionError::Case;

/// The module's functions; none when it could not be loaded (said once in the log).
const HeifCodecModuleFunctions* heifModule() {
    static const HeifCodecModuleFunctions* functions = []() -> const HeifCodecModuleFunctions* {
        const ModuleEntryPoint entry =
            helperModuleEntryPoint(QStringLiteral(MIVO_HEIF_CODEC_MODULE), kHeifCodecModuleEntryPoint);
        if (entry.address == nullptr) {
            qCWarning(lcHeif) << "HEIF module unavailable:" << entry.failure;
            return nullptr;
        }
        return entry.as<HeifCodecModuleEntry>()();
    }();
    return functions;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) {
        return quint32(quint8(bytes.at(at + i)));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

} // namespace

bool heicReadingAvailable() {
    static const bool available = [] {
        const HeifCodecModuleFunctions* module = heifModule();
        return module && module->canDecode();
    }();
    return available;
}

bool heicWritingAvailable() {
    static const bool available = [] {
        const HeifCodecModuleFunctions* module = heifModule();
        return module && module->canEncode();
    }();
    return available;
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

std::variant<QImage, RuleImageActionError::Case> decodeHeif(const uchar* data, qsizetype size) {
    const HeifCodecModuleFunctions* module = heicReadingAvailable() ? heifModule() : nullptr;
    if (!module) {
        return Case::unreadableSource;
    }
    HeifDecodeAnswer answer;
    module->decode(data, size, HeifDecodeLimits{kImageMaximumSide, kImageMaximumPixels}, answer);
    switch (answer.outcome) {
    case HeifDecodeOutcome::decoded:
        return std::move(answer.image);
    case HeifDecodeOutcome::tooLarge:
        return Case::imageTooLarge;
    case HeifDecodeOutcome::unreadable:
        break;
    }
    return Case::unreadableSource;
}

QByteArray encodeHeic(const QImage& image, int quality) {
    if (!heicWritingAvailable()) {
        throw RuleImageActionError(Case::unsupportedFormat);
    }
    QByteArray encoded;
    if (!heifModule()->encode(image, quality, encoded)) {
        throw RuleImageActionError(Case::fileWriteFailed);
    }
    return encoded;
}

} // namespace mivo
