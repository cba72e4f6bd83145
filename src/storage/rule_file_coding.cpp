#include "storage/rule_file_coding.h"

#include "model/document/rule_repository_error.h"

namespace mivo {

RuleFile decodeValidatedRules(const QByteArray& bytes) {
    const RuleFileHeader header = RuleFileHeader::fromJson(bytes);
    if (header.schemaVersion != RuleFile::kSupportedSchemaVersion) {
        throw RuleRepositoryError::unsupportedSchemaVersion(header.schemaVersion);
    }
    RuleFile file = RuleFile::fromJson(bytes);
    file.validate();
    return file;
}

QByteArray encodeRuleFile(const RuleFile& file) { return file.toJson(); }

} // namespace mivo
