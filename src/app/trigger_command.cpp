#include "app/trigger_command.h"

#include "platform/script_command_listener.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mivo {

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "mivo trigger: %s\n", message.toLocal8Bit().constData());
    return 1;
}

/// The kinds a caller can send on Linux: the AppleScript trigger has no counterpart here, so
/// a rule of that kind never runs and the command does not offer it.
constexpr ScriptCommandKind kOfferedKinds[] = {ScriptCommandKind::shell, ScriptCommandKind::python};

/// "shell or python".
QString offeredKindNames() {
    QStringList names;
    for (const ScriptCommandKind kind : kOfferedKinds) {
        names.append(scriptCommandKindName(kind));
    }
    return names.join(QStringLiteral(" or "));
}

std::optional<ScriptCommandKind> offeredKind(const QString& name) {
    const std::optional<ScriptCommandKind> kind = scriptCommandKindFromName(name);
    if (kind &&
        std::find(std::begin(kOfferedKinds), std::end(kOfferedKinds), *kind) != std::end(kOfferedKinds)) {
        return kind;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> runTriggerCommand(int argc, char* argv[]) {
    if (argc < 2 || std::strcmp(argv[1], "trigger") != 0) {
        return std::nullopt;
    }
    // Callers read one line on standard error: Qt's own chatter (QtDBus warns at times while
    // a connection closes) stays out of it; what goes wrong is said by `fail`.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "mivo trigger: %s\n", message.toLocal8Bit().constData());
        }
    });
    // The help names the command as it was typed ("mivo"), not the folders it was found in.
    QByteArray invokedName = QFile::encodeName(QFileInfo(QFile::decodeName(argv[0])).fileName());
    if (invokedName.isEmpty()) {
        invokedName = "mivo";
    }
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = invokedName.data();
    // The bus client needs an application object; no window and no event loop turn.
    QCoreApplication application(argc, arguments.data());
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts the rules whose script trigger matches the kind."));
    const QCommandLineOption kindOption(QStringLiteral("kind"), offeredKindNames() + u'.',
                                        QStringLiteral("kind"));
    const QCommandLineOption payloadOption(
        QStringLiteral("payload"), QStringLiteral("A JSON object for the rule."), QStringLiteral("json"));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit."));
    parser.addOption(kindOption);
    parser.addOption(payloadOption);
    parser.addOption(helpOption);
    parser.addPositionalArgument(QStringLiteral("trigger"), QStringLiteral("The verb."));
    parser.addPositionalArgument(QStringLiteral("parameter"), QStringLiteral("A rule's id, or any text."),
                                 QStringLiteral("[parameter]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        return fail(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 2) {
        return fail(QStringLiteral("Give at most one parameter."));
    }
    if (!parser.isSet(kindOption)) {
        return fail(QStringLiteral("Give --kind %1.").arg(offeredKindNames()));
    }
    const auto kind = offeredKind(parser.value(kindOption));
    if (!kind) {
        return fail(
            QStringLiteral("Unknown kind “%1”; use %2.").arg(parser.value(kindOption), offeredKindNames()));
    }
    const QString parameter = positional.size() == 2 ? positional.at(1) : QString();
    const auto result = sendScriptCommand(*kind, parameter, parser.value(payloadOption));
    if (result.status != ScriptCommandSendResult::Status::delivered) {
        return fail(result.message);
    }
    return 0;
}

} // namespace mivo
