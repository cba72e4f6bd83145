#include "actions/desktop/space_state.h"

#include "platform/screens.h"
#include "platform/spaces_controller.h"

#include <QSet>
#include <QVariantMap>
#include <cmath>
#include <limits>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& value) {
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

std::optional<qint64> parseSpaceType(const QVariant& value) {
    if (!isNumber(value)) {
        return std::nullopt;
    }
    if (isFloating(value)) {
        const double number = value.toDouble();
        // 2^63 is the first double past the signed range.
        if (!std::isfinite(number) || number != std::floor(number) || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return qint64(number);
    }
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const quint64 number = value.toULongLong();
        if (number > quint64(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(number);
    }
    return value.toLongLong();
}

QString decimal(quint64 value) { return QString::number(value); }

} // namespace

QList<quint64> SpaceDisplaySnapshot::desktopSpaceIDs() const {
    QList<quint64> ids;
    for (const SpaceSnapshot& space : spaces) {
        if (space.type == 0) {
            ids.append(space.id);
        }
    }
    return ids;
}

const SpaceDisplaySnapshot* SpaceSystemSnapshot::display(quint64 containingSpaceID) const {
    for (const SpaceDisplaySnapshot& candidate : displays) {
        for (const SpaceSnapshot& space : candidate.spaces) {
            if (space.id == containingSpaceID) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

const SpaceDisplaySnapshot* SpaceSystemSnapshot::display(const QString& withIdentifier) const {
    for (const SpaceDisplaySnapshot& candidate : displays) {
        if (candidate.identifier == withIdentifier) {
            return &candidate;
        }
    }
    return nullptr;
}

std::optional<quint64> parseSpaceID(const QVariant& value) {
    if (!isNumber(value)) {
        return std::nullopt;
    }
    if (isFloating(value)) {
        const double number = value.toDouble();
        // 2^64 is the first double past the unsigned range.
        if (!std::isfinite(number) || number <= 0 || number != std::floor(number) ||
            number >= 18446744073709551616.0) {
            return std::nullopt;
        }
        return quint64(number);
    }
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong ||
        value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::UShort) {
        const quint64 number = value.toULongLong();
        return number > 0 ? std::optional<quint64>(number) : std::nullopt;
    }
    const qint64 number = value.toLongLong();
    return number > 0 ? std::optional<quint64>(quint64(number)) : std::nullopt;
}

ParsedManagedDisplays parseManagedDisplaySpaces(const QVariantList& displays) {
    ParsedManagedDisplays result;
    result.count = displays.size();
    QList<SpaceDisplaySnapshot> parsed;
    QSet<QString> seenDisplays;
    QSet<quint64> seenSpaces;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QString prefix = QStringLiteral("display_%1").arg(i);
        const auto fail = [&](const QString& suffix) {
            result.failure = prefix + suffix;
            return result;
        };
        if (displays[i].typeId() != QMetaType::QVariantMap) {
            return fail(QStringLiteral("_not_dictionary"));
        }
        const QVariantMap display = displays[i].toMap();
        const QVariant identifier = display.value(QStringLiteral("Display Identifier"));
        if (identifier.typeId() != QMetaType::QString || identifier.toString().isEmpty()) {
            return fail(QStringLiteral("_identifier_unavailable"));
        }
        if (seenDisplays.contains(identifier.toString())) {
            return fail(QStringLiteral("_identifier_duplicate"));
        }
        seenDisplays.insert(identifier.toString());
        const QVariant spaces = display.value(QStringLiteral("Spaces"));
        if (spaces.typeId() != QMetaType::QVariantList || spaces.toList().isEmpty()) {
            return fail(QStringLiteral("_spaces_unavailable"));
        }
        SpaceDisplaySnapshot snapshot{identifier.toString(), {}};
        const QVariantList list = spaces.toList();
        for (qsizetype j = 0; j < list.size(); ++j) {
            const QString spaceSuffix = QStringLiteral("_space_%1").arg(j);
            if (list[j].typeId() != QMetaType::QVariantMap) {
                return fail(spaceSuffix + QStringLiteral("_invalid"));
            }
            const QVariantMap space = list[j].toMap();
            const std::optional<quint64> id = parseSpaceID(space.value(QStringLiteral("ManagedSpaceID")));
            const std::optional<qint64> type = parseSpaceType(space.value(QStringLiteral("type")));
            if (!id || !type) {
                return fail(spaceSuffix + QStringLiteral("_invalid"));
            }
            if (seenSpaces.contains(*id)) {
                return fail(spaceSuffix + QStringLiteral("_id_duplicate"));
            }
            seenSpaces.insert(*id);
            snapshot.spaces.append({*id, *type});
        }
        parsed.append(std::move(snapshot));
    }
    result.displays = std::move(parsed);
    return result;
}

SpaceStateRead readSpaceState(SpacesController& spaces) {
    const SpacesCallNames names = spaces.callNames();
    SpaceStateRead read;
    const QStringList missing = spaces.missingStateFunctions();
    if (!missing.isEmpty()) {
        V::Array symbols;
        for (const QString& name : missing) {
            symbols.push_back(V::string(name));
        }
        read.failure = SpaceActionFailure::stateAPIUnavailable;
        read.loggedState = V::object({{QStringLiteral("api"), V::string(names.stateGroup)},
                                      {QStringLiteral("called"), V::boolean(false)},
                                      {QStringLiteral("returned"), V::string(QStringLiteral("not_called"))},
                                      {QStringLiteral("missingSymbols"), V::array(std::move(symbols))}});
        return read;
    }
    const SpacesStateRead raw = spaces.readSpaceState();
    read.apiCalled = true;
    V::Object logged{{QStringLiteral("api"), V::string(names.stateAPI)},
                     {QStringLiteral("called"), V::boolean(true)},
                     {QStringLiteral("connectionID"), V::integer(raw.connectionID)},
                     {QStringLiteral("focusedSpaceID"), V::string(decimal(raw.focusedSpaceID))}};
    if (!raw.managedDisplaySpaces) {
        read.failure = SpaceActionFailure::stateReadFailed;
        logged.emplace(QStringLiteral("returned"), V::boolean(false));
        logged.emplace(QStringLiteral("managedDisplaySpaces"), V::null());
        read.loggedState = V::object(std::move(logged));
        return read;
    }
    ParsedManagedDisplays parsed = parseManagedDisplaySpaces(*raw.managedDisplaySpaces);
    logged.emplace(QStringLiteral("rawManagedDisplayCount"), V::integer(parsed.count));
    logged.emplace(QStringLiteral("returned"), V::boolean(true));
    std::optional<QString> reason = parsed.failure;
    if (!reason) {
        int occurrences = 0;
        for (const SpaceDisplaySnapshot& display : std::as_const(*parsed.displays)) {
            for (const SpaceSnapshot& space : display.spaces) {
                occurrences += space.id == raw.focusedSpaceID ? 1 : 0;
            }
        }
        if (raw.focusedSpaceID == 0) {
            reason = QStringLiteral("focused_space_id_zero");
        } else if (parsed.displays->isEmpty()) {
            reason = QStringLiteral("managed_displays_empty");
        } else if (occurrences != 1) {
            reason = QStringLiteral("focused_space_not_found");
        }
    }
    if (reason) {
        read.failure = SpaceActionFailure::stateReadFailed;
        logged.emplace(QStringLiteral("parsed"), V::boolean(false));
        logged.emplace(QStringLiteral("parseFailure"), V::string(*reason));
        read.loggedState = V::object(std::move(logged));
        return read;
    }
    logged.emplace(QStringLiteral("managedDisplayCount"), V::integer(parsed.displays->size()));
    logged.emplace(QStringLiteral("parsed"), V::boolean(true));
    read.loggedState = V::object(std::move(logged));
    read.snapshot = SpaceSystemSnapshot{raw.focusedSpaceID, std::move(*parsed.displays)};
    return read;
}

DisplayIDLookup resolveDisplayID(const SpacesController& spaces, const Screens& screens,
                                 const QString& identifier) {
    const std::optional<QList<ScreenInfo>> monitors = screens.screens();
    std::optional<quint32> found;
    const bool main = identifier == QLatin1String("Main");
    for (const ScreenInfo& screen : monitors.value_or(QList<ScreenInfo>())) {
        const bool matches = main ? screen.primary : screen.id.compare(identifier, Qt::CaseInsensitive) == 0;
        if (matches && screen.nameAtom != 0) {
            found = screen.nameAtom;
            break;
        }
    }
    V::Object logged{{QStringLiteral("api"), V::string(spaces.callNames().displayLookup)},
                     {QStringLiteral("managedDisplayIdentifier"), V::string(identifier)},
                     {QStringLiteral("source"),
                      V::string(main ? QStringLiteral("primaryScreen") : QStringLiteral("screenName"))},
                     {QStringLiteral("activeDisplayCount"), V::integer(monitors ? monitors->size() : 0)},
                     {QStringLiteral("displayID"), found ? V::string(QString::number(*found)) : V::null()},
                     {QStringLiteral("returned"), V::boolean(found.has_value())}};
    return {found, V::object(std::move(logged))};
}

RuleLoggerLoggedValue spaceStateSummary(quint64 focusedSpaceID, const QList<SpaceDisplaySnapshot>& displays,
                                        const std::optional<QString>& identifier) {
    V::Object summary{{QStringLiteral("focusedSpaceID"), V::string(decimal(focusedSpaceID))}};
    if (identifier) {
        for (const SpaceDisplaySnapshot& display : displays) {
            if (display.identifier != *identifier) {
                continue;
            }
            const QList<quint64> desktops = display.desktopSpaceIDs();
            V::Array ids;
            for (const quint64 id : desktops) {
                ids.push_back(V::string(decimal(id)));
            }
            summary.emplace(QStringLiteral("displayIdentifier"), V::string(*identifier));
            summary.emplace(QStringLiteral("desktopCount"), V::integer(desktops.size()));
            summary.emplace(QStringLiteral("desktopSpaceIDs"), V::array(std::move(ids)));
            break;
        }
    }
    return V::object(std::move(summary));
}

RuleLoggerLoggedValue unperformedVerificationDetails(const QString& stateAPI, const QString& status,
                                                     quint64 focusedSpaceID,
                                                     const QList<SpaceDisplaySnapshot>& displays,
                                                     const std::optional<QString>& identifier) {
    return V::object({{QStringLiteral("status"), V::string(status)},
                      {QStringLiteral("stateAPI"), V::string(stateAPI)},
                      {QStringLiteral("attempts"), V::integer(0)},
                      {QStringLiteral("timeoutMs"), V::integer(0)},
                      {QStringLiteral("before"), spaceStateSummary(focusedSpaceID, displays, identifier)},
                      {QStringLiteral("after"), V::null()}});
}

} // namespace mivo
