#include "storage/rule_file_coding.h"

#include "model/document/rule_repository_error.h"

namespace mivo {

RuleFile decodeValidatedRules(const QByteArray& bytes) {
    RuleFile file = RuleFile::fromSupportedJson(bytes);
    file.validate();
    return file;
}

QByteArray encodeRuleFile(const RuleFile& file) { return file.toJson(); }

} // namespace mivo
