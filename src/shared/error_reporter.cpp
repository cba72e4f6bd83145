#include "shared/error_reporter.h"

#include "platform/reader_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace mivo {

bool isRunningUnderTests() { return qEnvironmentVariableIsSet("MIVO_TEST_TIER"); }

QString redactingUserPaths(const QString& text) {
    static const QString placeholder = QStringLiteral("<path>");
    // file:// addresses, "~/…", and absolute paths that start a word (not "a/b" or " / ").
    static const QRegularExpression paths(
        QStringLiteral(R"((?:file://\S*)|(?:~/[^\s"'<>]*)|(?:(?<![\w.\-/])/[^\s"'<>/][^\s"'<>]*))"));
    QString redacted = text;
    redacted.replace(paths, placeholder);
    // The home folder can also appear where it does not start a word ("user=/home/alice").
    const QString home = QDir::homePath();
    if (home.size() > 1) {
        redacted.replace(home, placeholder);
    }
    return redacted;
}

namespace {

TelemetryProperties redacted(const TelemetryProperties& values) {
    TelemetryProperties result;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (const auto* text = std::get_if<QString>(&it.value())) {
            result.insert(it.key(), redactingUserPaths(*text));
        } else {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

} // namespace

ErrorReporter::Report ErrorReporter::Report::at(std::source_location location) {
    Report report;
    // Folder and file name only: the full path of a source file names the build machine.
    const QFileInfo file(QString::fromUtf8(location.file_name()));
    report.sourceFile = file.dir().dirName() + u'/' + file.fileName();
    report.sourceLine = static_cast<int>(location.line());
    report.sourceFunction = readerFunctionName(location.function_name());
    const auto* app = QCoreApplication::instance();
    report.isMainThread = app && QThread::currentThread() == app->thread();
    return report;
}

ErrorReporter::ErrorReporter(CrashReportTracker& tracker, std::function<bool()> runningUnderTests)
    : m_tracker(tracker)
    , m_runningUnderTests(std::move(runningUnderTests)) {}

ErrorReporter::Report ErrorReporter::prepared(const Report& report) {
    Report result = report;
    result.message = redactingUserPaths(report.message);
    for (auto it = result.tags.begin(); it != result.tags.end(); ++it) {
        it.value() = redactingUserPaths(it.value());
    }
    result.context = redacted(report.context);
    result.diagnostics = redacted(report.diagnostics);
    result.diagnostics.insert(QStringLiteral("source_file"), redactingUserPaths(report.sourceFile));
    result.diagnostics.insert(QStringLiteral("source_line"), qint64(report.sourceLine));
    result.diagnostics.insert(QStringLiteral("source_function"), report.sourceFunction);
    result.diagnostics.insert(QStringLiteral("is_main_thread"), report.isMainThread);
    return result;
}

void ErrorReporter::report(const Report& report) const {
    Report ready = prepared(report);
    if (m_runningUnderTests && m_runningUnderTests()) {
        return;
    }
    CrashReportTracker* tracker = &m_tracker;
    m_tracker.deliveryQueue().async([tracker, ready = std::move(ready)] {
        tracker->notifyHandledError(ready.message, ready.diagnostics, ready.tags, ready.context,
                                    ready.fingerprint);
    });
}

} // namespace mivo
