#pragma once

#include "model/document/automation_rule.h"
#include "platform/cancellation_token.h"
#include "store/rule_import_gallery.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace mivo {

class Clock;

/// The limits of one rule download.
struct RuleImportDownloadLimits {
    /// The largest accepted body; the next byte fails the download.
    static constexpr qint64 kMaximumBodyBytes = 1'048'576;
    /// Per request (also the longest silence), and for the whole download with its redirects.
    static constexpr std::chrono::milliseconds kRequestTimeout{15'000};
    static constexpr std::chrono::milliseconds kDownloadTimeout{20'000};
};

/// Downloads one rule file over `network` and decodes it.
///
/// Every redirect is followed only to a gallery address; any other makes the download fail as
/// an invalid response. The response must be status 200 from a gallery address, declaring at
/// most kMaximumBodyBytes when it declares a length; this is checked as soon as the headers
/// arrive, before any of the body is read. The body is read as it arrives and the transfer
/// aborted at the first byte past the limit. Throws RuleImportError (invalidResponse),
/// RuleCodedError "import_download_failed" (the transport's message) or
/// "import_download_timed_out", CancellationError when `token` fires, and what
/// decodeImportedRule throws. Main thread; the decoding runs on a worker thread.
QCoro::Task<AutomationRule> downloadImportedRule(QNetworkAccessManager& network, QUrl url,
                                                 RuleImportGallery gallery, Clock& clock,
                                                 CancellationToken token = {});

/// One rule object in the rules file's JSON form, read by the rules file's own reader (nesting
/// limits included). Throws RuleRepositoryError (invalidRuleFile) naming what is wrong. Any
/// thread.
AutomationRule decodeImportedRule(const QByteArray& bytes);

} // namespace mivo
