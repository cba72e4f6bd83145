#include "actions/images/image_cache_writing.h"

#include "engine/images/rule_image_action_error.h"
#include "engine/images/rule_image_output.h"
#include "platform/clock.h"

#include <QFile>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

QCoro::Task<QString> writeImageToCache(QImage image, QString typeIdentifier, QString extension,
                                       QString prefix, QVariantMap properties,
                                       RuleImageCacheLocation location, CancellationToken cancellation) {
    using Result = std::variant<QString, RuleImageActionError>;
    const QDateTime now = location.clock->now();
    const Result result = co_await QtConcurrent::run([=]() -> Result {
        try {
            return writeImageToScreenshotCache(image, typeIdentifier, extension, prefix, properties,
                                               location.folder, now);
        } catch (const RuleImageActionError& error) {
            return error;
        }
    });
    if (const auto* error = std::get_if<RuleImageActionError>(&result)) {
        throw *error;
    }
    const QString& path = std::get<QString>(result);
    if (cancellation.isCancelled()) {
        QFile::remove(path);
        throw CancellationError();
    }
    co_return path;
}

} // namespace mivo
