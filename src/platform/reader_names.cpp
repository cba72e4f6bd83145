#include "platform/reader_names.h"

#include <QRegularExpression>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace mivo {

namespace {

/// The text with every balanced "<...>" taken out.
QString withoutTemplateArguments(const QString& text) {
    QString result;
    result.reserve(text.size());
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'<') {
            ++depth;
        } else if (c == u'>' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            result.append(c);
        }
    }
    return depth == 0 ? result : text;
}

/// Where the name begins after a return type: past the last space outside brackets.
qsizetype nameStart(const QString& text) {
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<' || c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u'>' || c == u')' || c == u']') && depth > 0) {
            --depth;
        } else if (c == u' ' && depth == 0) {
            start = i + 1;
        }
    }
    return start;
}

/// Where the parameter list of a signature ending in ")" opens, or -1.
qsizetype parameterListStart(const QString& text) {
    int depth = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == u')') {
            ++depth;
        } else if (text.at(i) == u'(' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

void chopTrailingQualifiers(QString& text) {
    static const QStringList qualifiers{QStringLiteral(" const"), QStringLiteral(" volatile"),
                                        QStringLiteral(" noexcept"), QStringLiteral("&&"),
                                        QStringLiteral("&")};
    bool chopped = true;
    while (chopped) {
        chopped = false;
        text = text.trimmed();
        for (const QString& qualifier : qualifiers) {
            if (text.endsWith(qualifier)) {
                text.chop(qualifier.size());
                chopped = true;
            }
        }
    }
}

} // namespace

QString qualifiedTypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

QString readerTypeName(const QString& qualified) {
    // A run of the program's namespaces that starts a name (not the tail of another one).
    static const QRegularExpression programNamespaces(
        QStringLiteral(R"((?<![\w:])(?:(?:mivo|\{anonymous\}|\(anonymous namespace\))::)+)"));
    QString name = qualified;
    name.replace(programNamespaces, QString());
    return name;
}

QString readerFunctionName(const char* signature) {
    const QString original = QString::fromUtf8(signature);
    QString text = original;
    // Inside a lambda (or a lambda inside a lambda) the function is the one around it.
    if (const qsizetype lambda = text.indexOf(QStringLiteral("::<lambda")); lambda >= 0) {
        text.truncate(lambda);
    }
    if (const qsizetype with = text.indexOf(QStringLiteral(" [with ")); with >= 0) {
        text.truncate(with);
    }
    chopTrailingQualifiers(text);
    if (!text.endsWith(u')')) {
        return original;
    }
    const qsizetype parameters = parameterListStart(text);
    if (parameters <= 0) {
        return original;
    }
    text.truncate(parameters);
    // An operator's name holds brackets of its own ("operator<", "operator()"): only the part
    // before it is taken apart.
    static const QRegularExpression operatorWord(QStringLiteral(R"((?<!\w)operator(?!\w))"));
    const qsizetype operatorAt = text.indexOf(operatorWord);
    const QString scope = operatorAt >= 0 ? text.left(operatorAt) : text;
    const QString operatorName = operatorAt >= 0 ? text.mid(operatorAt) : QString();
    const QString name = withoutTemplateArguments(scope.mid(nameStart(scope))) + operatorName;
    const QString reader = readerTypeName(name);
    return reader.isEmpty() ? original : reader;
}

} // namespace mivo
