#include "storage/rule_file_coding.h"

#include "model/document/rule_repository_error.h"
#include "storage/file_operations.h"

namespace mivo {

RuleFile decodeValidatedRules(const QByteArray& bytes) {
    RuleFile file = RuleFile::fromSupportedJson(bytes);
    file.validate();
    return file;
}

QByteArray readRuleFileBytes(const QString& path) { return readRegularFile(path, kRuleFileByteLimit); }

QByteArray encodeRuleFile(const RuleFile& file) { return file.toJson(); }

} // namespace mivo
