#pragma once

#include "model/document/automation_rule.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace mivo {

// Change signatures: deterministic texts built from the parts of a rule that matter to a
// long-lived observer, so it can tell cheaply whether a new version differs. They live in
// memory only. Texts keep their case and have the separators \ | : , = & [ ] { } escaped
// with a backslash, and a present but empty text inside a string list or an application
// reference is written "\0", so two different configurations never share a signature.
// Orders that do not count: the items of a string list, the entries of a dictionary or a
// configuration.
// Whether a rule changed at all is decided by equality, not by these texts.

/// id|isEnabled|startBehavior|notificationBehavior|root node signature. Title and metadata
/// do not count.
QString signature(const AutomationRule& rule);
/// What arms a rule: id|true|isValid|root instances for an enabled rule, id|false otherwise.
QString triggerSignature(const AutomationRule& rule, bool isValid);
/// id:kind:title:mode:instances:[children], over the whole subtree.
QString signature(const RuleNode& node);
/// The node signatures of the list joined with ",".
QString childrenSignature(const std::vector<RuleNode>& nodes);
/// Per instance id=key:param=value&..., parameters sorted by id; joined with ",".
QString instancesSignature(const std::vector<RuleComponentInstance>& instances);
/// "s:text", "i:7", "n:7.0", "arr:[...]", "dict:{k=v&...}", "null" and so on.
QString signature(const RuleComponentValue& value);

/// A signature's SHA-256 digest. An observer that keeps a signature per rule for as long as the
/// rule lives keeps this instead: 32 bytes in place of a text of a few kilobytes.
QByteArray signatureDigest(const QString& signature);

} // namespace mivo
