#include "platform/network_monitor.h"

#include <QStringDecoder>

namespace mivo {

namespace {

bool isTrimmable(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

QString trimmedOfControls(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text[start])) {
        ++start;
    }
    while (end > start && isTrimmable(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::optional<QString> networkTextValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QString>()) {
        return nonEmpty(value.toString().trimmed());
    }
    if (value.metaType() != QMetaType::fromType<QByteArray>()) {
        return std::nullopt;
    }
    const QByteArray bytes = value.toByteArray();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    if (!decoder.hasError()) {
        if (auto text = nonEmpty(trimmedOfControls(decoded))) {
            return text;
        }
    }
    if (bytes.size() != 6) {
        return std::nullopt;
    }
    const QString address = QString::fromLatin1(bytes.toHex(':'));
    return address == u"00:00:00:00:00:00" ? std::nullopt : std::optional<QString>(address);
}

QStringList NetworkMonitor::connectedInterfaceNames() const {
    QStringList names;
    for (const NetworkInterfaceSnapshot& snapshot :
         interfaceSnapshots().value_or(QList<NetworkInterfaceSnapshot>())) {
        if (!names.contains(snapshot.interfaceName)) {
            names.append(snapshot.interfaceName);
        }
    }
    names.sort();
    return names;
}

} // namespace mivo
