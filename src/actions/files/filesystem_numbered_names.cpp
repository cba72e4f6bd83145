#include "actions/files/filesystem_numbered_names.h"

#include "engine/images/rule_image_output.h"
#include "shared/file_names.h"

#include <algorithm>
#include <limits>

namespace mivo {

namespace {

/// Bytes kept back from the extension's budget: its "." and at least one byte of the stem.
constexpr qsizetype kExtensionReserve = 2;

} // namespace

QString numberedCandidateName(const QString& name, int attempt, bool isFolder, qsizetype byteLimit,
                              qsizetype extensionLimit) {
    if (attempt <= 0) {
        return name;
    }
    const QString extension = isFolder ? QString() : pathExtension(name);
    const QString stem = isFolder ? name : withoutPathExtension(name);

    QString base = stem;
    qint64 start = 0;
    const RuleNumberedName numbered = parseNumberedName(stem);
    if (numbered.number && *numbered.number <= std::numeric_limits<qint64>::max() - attempt) {
        base = numbered.baseName;
        start = *numbered.number;
    }
    const QString suffix = QStringLiteral(" (%1)").arg(start + attempt);
    const qsizetype suffixBytes = utf8Length(suffix);

    const qsizetype extensionBudget =
        std::clamp<qsizetype>(byteLimit - suffixBytes - kExtensionReserve, 0, extensionLimit);
    const QString cutExtension = utf8BytePrefix(extension, extensionBudget);
    const QString extensionPart = cutExtension.isEmpty() ? QString() : u'.' + cutExtension;

    const qsizetype baseBudget = std::max<qsizetype>(byteLimit - suffixBytes - utf8Length(extensionPart), 1);
    return utf8BytePrefix(base, baseBudget) + suffix + extensionPart;
}

} // namespace mivo
