#include "platform/settings.h"

namespace mivo {

namespace {

/// Whether `stored` already holds `wanted`: the same value of the same type, or the text a
/// settings file keeps a flag or a whole number as ("false", "3"), which it reads back as text.
bool holds(const QVariant& stored, const QVariant& wanted) {
    if (stored.typeId() == wanted.typeId()) {
        return stored == wanted;
    }
    if (stored.typeId() != QMetaType::QString) {
        return false;
    }
    switch (wanted.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return stored.toString() == wanted.toString();
    default:
        return false;
    }
}

} // namespace

void Settings::setValue(const QString& key, const QVariant& newValue) {
    // An unchanged value is not written again: the file backend would rewrite the file, and
    // flush it to the disk, on the main thread.
    if (const auto old = value(key); old && holds(*old, newValue)) {
        return;
    }
    store(key, newValue);
    emit changed(key);
}

void Settings::remove(const QString& key) {
    if (!contains(key)) {
        return;
    }
    erase(key);
    emit changed(key);
}

bool Settings::boolValue(const QString& key, bool fallback) const {
    const auto v = value(key);
    if (!v) {
        return fallback;
    }
    if (v->typeId() == QMetaType::Bool) {
        return v->toBool();
    }
    if (v->typeId() == QMetaType::QString) {
        const QString text = v->toString().trimmed().toLower();
        if (text == u"true" || text == u"1") {
            return true;
        }
        if (text == u"false" || text == u"0") {
            return false;
        }
        return fallback;
    }
    bool ok = false;
    const qlonglong n = v->toLongLong(&ok);
    return ok ? n != 0 : fallback;
}

qint64 Settings::integerValue(const QString& key, qint64 fallback) const {
    const auto v = value(key);
    if (!v) {
        return fallback;
    }
    bool ok = false;
    const qlonglong n = v->toLongLong(&ok);
    return ok ? n : fallback;
}

double Settings::numberValue(const QString& key, double fallback) const {
    const auto v = value(key);
    if (!v) {
        return fallback;
    }
    bool ok = false;
    const double n = v->toDouble(&ok);
    return ok ? n : fallback;
}

QString Settings::stringValue(const QString& key, const QString& fallback) const {
    const auto v = value(key);
    if (!v || !v->canConvert<QString>() || v->typeId() == QMetaType::QStringList) {
        return fallback;
    }
    return v->toString();
}

QStringList Settings::stringListValue(const QString& key, const QStringList& fallback) const {
    const auto v = value(key);
    if (!v) {
        return fallback;
    }
    if (v->typeId() == QMetaType::QStringList || v->typeId() == QMetaType::QVariantList) {
        return v->toStringList();
    }
    // QSettings writes a one-element list as a plain text.
    if (v->typeId() == QMetaType::QString) {
        return {v->toString()};
    }
    return fallback;
}

} // namespace mivo
