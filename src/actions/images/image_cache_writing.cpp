#include "actions/images/image_cache_writing.h"

#include "engine/images/rule_image_action_error.h"
#include "engine/images/rule_image_output.h"
#include "platform/freed_memory.h"
#include "platform/helper_files.h"

#include <QFile>
#include <QtConcurrent>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace mivo {

namespace {

using Result = std::variant<QString, RuleImageActionError, HelperMissingError>;

// A plain function: the work's copies are made here, not from a coroutine's parameters.
QFuture<Result> startWrite(const QImage& image, const QString& typeIdentifier, const QString& extension,
                           const QString& prefix, const QVariantMap& properties, const QString& folder,
                           const QString& temporaryRecords, const QDateTime& now,
                           const std::shared_ptr<HeifWorkStop>& stop) {
    return QtConcurrent::run([=]() -> Result {
        Result result;
        try {
            result = writeImageToScreenshotCache(image, typeIdentifier, extension, prefix, properties, folder,
                                                 now, temporaryRecords, stop.get());
        } catch (const RuleImageActionError& error) {
            result = error;
        } catch (const HelperMissingError& missing) {
            result = missing;
        }
        // The encoder's buffers go back to the system, not into the pool thread's arena.
        returnFreedMemory();
        return result;
    });
}

} // namespace

QCoro::Task<QString> writeImageToCache(QImage image, QString typeIdentifier, QString extension,
                                       QString prefix, QVariantMap properties, QString folder,
                                       QString temporaryRecords, QDateTime now,
                                       CancellationToken cancellation) {
    // A cancellation ends a HEIC encoding at once.
    const auto stop = std::make_shared<HeifWorkStop>();
    CancellationRegistration stopping = cancellation.onCancel([stop] { stop->stop(); });
    const Result result = co_await startWrite(image, typeIdentifier, extension, prefix, properties, folder,
                                              temporaryRecords, now, stop);
    stopping.reset();
    if (const auto* error = std::get_if<RuleImageActionError>(&result)) {
        // The write a cancellation stopped failed for that reason.
        cancellation.throwIfCancelled();
        throw *error;
    }
    if (const auto* missing = std::get_if<HelperMissingError>(&result)) {
        cancellation.throwIfCancelled();
        throw *missing;
    }
    const QString path = std::get<QString>(result);
    if (cancellation.isCancelled()) {
        QFile::remove(path);
        throw CancellationError();
    }
    co_return path;
}

} // namespace mivo
