#include "storage/rule_file_coding.h"

#include "model/document/rule_repository_error.h"
#include "model/json/json_reader.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

namespace mivo {

RuleFile decodeValidatedRules(const QByteArray& bytes) {
    RuleFile file = RuleFile::fromSupportedJson(bytes);
    file.validate();
    return file;
}

RuleFile decodeValidatedRules(const QByteArray& bytes, const QString& path) {
    try {
        return decodeValidatedRules(bytes);
    } catch (const JsonTextTooLongError& error) {
        throw RefusedFileError::textTooLong(path, error.limit());
    } catch (const JsonTooManyValuesError& error) {
        throw RefusedFileError::tooManyValues(path, error.limit());
    }
}

QByteArray readRuleFileBytes(const QString& path) { return readRegularFile(path, kRuleFileByteLimit); }

QByteArray encodeRuleFile(const RuleFile& file) { return file.toJson(); }

} // namespace mivo
