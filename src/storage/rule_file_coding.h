#pragma once

#include "model/document/rule_file.h"

#include <QByteArray>
#include <QString>

namespace mivo {

/// The most a rules file (or a backup of one) may hold: half again what 100,000 rules of the
/// catalogue's every kind take (686 MB, the storage benchmark's load of 100,000 rules), and low
/// enough that reading one at the bound, which takes up to about three times its size whatever
/// it holds (every text is at most kRuleTextLengthLimit), fits on a desktop of 8 GB.
constexpr qint64 kRuleFileByteLimit = qint64(1) << 30;

/// The bytes of a rules file or a backup, as every reader of them in the storage takes them:
/// what is no regular file (a named pipe, a device, a folder) or is larger than
/// kRuleFileByteLimit is refused (RefusedFileError) without being read whole or waited on.
/// Throws StorageFileError (read).
QByteArray readRuleFileBytes(const QString& path);

/// Reads a rules document the way the storage reads every one (the rules file, a backup, a
/// staged restore): the header's schema version first, so that a document of another version
/// fails as unsupported even when the rest would not decode; then the whole document; then its
/// structural checks. Throws RuleRepositoryError: unsupportedSchemaVersion, or invalidRuleFile
/// for bytes that do not decode or a document that does not validate; JsonTextTooLongError for
/// a text longer than kRuleTextLengthLimit, and JsonTooManyValuesError for more values than
/// ruleDocumentValueLimit gives for its size, each found before it is decoded.
RuleFile decodeValidatedRules(const QByteArray& bytes);
/// The same for the bytes of the file at `path`: a text longer than kRuleTextLengthLimit, or
/// more values than the file's size allows, refuses the file as one too large is refused
/// (RefusedFileError, textTooLong or tooManyValues), not as damage to recover from.
RuleFile decodeValidatedRules(const QByteArray& bytes, const QString& path);

/// The bytes the storage writes for a document: pretty-printed, keys sorted, whole-second UTC
/// dates; the same document always gives the same bytes. Throws RuleCodedError for what
/// cannot be written (a non-finite number).
QByteArray encodeRuleFile(const RuleFile& file);

} // namespace mivo
