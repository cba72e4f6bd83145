#include "actions/desktop/mission_control_accessibility.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kIdentifier = QStringLiteral("AXIdentifier");

V optionalInteger(const std::optional<qint64>& value) { return value ? V::integer(*value) : V::null(); }

V returnedOf(bool called, const std::optional<qint64>& code) {
    return called ? V::boolean(code && *code == 0) : V::string(QStringLiteral("not_called"));
}

QString actionOf(SpaceActionOperation operation) {
    return operation == SpaceActionOperation::remove ? QStringLiteral("AXRemoveDesktop")
                                                     : QStringLiteral("AXPress");
}

} // namespace

SpaceNotificationResult SpaceNotificationResult::send(SpacesController& spaces) {
    const std::optional<int> code = spaces.sendExposeNotification();
    if (!code) {
        return {};
    }
    return {true, *code, spaces.describeResult(*code)};
}

RuleLoggerLoggedValue SpaceNotificationResult::logDetails(const SpacesCallNames& names) const {
    return logDetails(names.exposeAPI, names.exposeNotification);
}

RuleLoggerLoggedValue SpaceNotificationResult::logDetails(const QString& api,
                                                          const QString& notification) const {
    return V::object({{QStringLiteral("api"), V::string(api)},
                      {QStringLiteral("notification"), V::string(notification)},
                      {QStringLiteral("called"), V::boolean(available)},
                      {QStringLiteral("code"), optionalInteger(code)},
                      {QStringLiteral("description"), description ? V::string(*description) : V::null()},
                      {QStringLiteral("returned"), returnedOf(available, code)}});
}

RuleLoggerLoggedValue SpaceAXOpenState::logDetails(const SpacesCallNames& names) const {
    return V::object({{QStringLiteral("api"), V::string(names.accessibilityRead)},
                      {QStringLiteral("identifier"), V::string(QStringLiteral("mc"))},
                      {QStringLiteral("isOpen"), V::boolean(isOpen)},
                      {QStringLiteral("readSucceeded"), V::boolean(readSucceeded)},
                      {QStringLiteral("stage"), V::string(stage)},
                      {QStringLiteral("code"), optionalInteger(errorCode)}});
}

RuleLoggerLoggedValue SpaceAXActionAttempt::logDetails(const SpacesCallNames& names) const {
    V::Object record{{QStringLiteral("api"), V::string(names.accessibilityAction)},
                     {QStringLiteral("action"), V::string(action)},
                     {QStringLiteral("targetIdentifier"), V::string(targetIdentifier)},
                     {QStringLiteral("called"), V::boolean(actionCalled)},
                     {QStringLiteral("stage"), V::string(stage)},
                     {QStringLiteral("attempts"), V::integer(attempts)},
                     {QStringLiteral("code"), optionalInteger(errorCode)},
                     {QStringLiteral("returned"), returnedOf(actionCalled, errorCode)}};
    if (targetIndex) {
        record.emplace(QStringLiteral("targetIndex"), V::integer(*targetIndex));
    }
    return V::object(std::move(record));
}

SpaceAXSearch childElement(const SpacesController& spaces, qint64 dock, const QString& identifier,
                           const QList<SpacesElement>& elements) {
    std::optional<qint64> firstError;
    for (const SpacesElement element : elements) {
        const SpacesAttributeRead read = spaces.attribute(dock, element, kIdentifier);
        if (read.error != SpacesAccessibilityError::success) {
            if (read.error != SpacesAccessibilityError::noValue && !firstError) {
                firstError = read.error;
            }
            continue;
        }
        if (read.value.typeId() == QMetaType::QString && read.value.toString() == identifier) {
            return {element, std::nullopt};
        }
    }
    return {std::nullopt, firstError};
}

SpaceAXSearch displayElement(const SpacesController& spaces, qint64 dock, quint32 displayID,
                             const QList<SpacesElement>& elements) {
    std::optional<qint64> firstError;
    for (const SpacesElement element : elements) {
        const SpacesAttributeRead identifier = spaces.attribute(dock, element, kIdentifier);
        if (identifier.error != SpacesAccessibilityError::success) {
            firstError = firstError ? firstError : std::optional<qint64>(identifier.error);
            continue;
        }
        if (identifier.value.typeId() != QMetaType::QString || identifier.value.toString() != u"mc.display") {
            continue;
        }
        const SpacesAttributeRead id = spaces.attribute(dock, element, QStringLiteral("AXDisplayID"));
        if (id.error != SpacesAccessibilityError::success) {
            firstError = firstError ? firstError : std::optional<qint64>(id.error);
            continue;
        }
        bool ok = false;
        const qulonglong value = id.value.toULongLong(&ok);
        if (ok && id.value.typeId() != QMetaType::Bool && id.value.typeId() != QMetaType::QString &&
            quint32(value) == displayID) {
            return {element, std::nullopt};
        }
    }
    return {std::nullopt, firstError};
}

SpaceAXOpenState readMissionControlOpenState(const SpacesController& spaces, qint64 dock) {
    const SpacesChildrenRead children = spaces.children(dock, kSpacesApplicationElement);
    if (!children.children) {
        return {false, false, QStringLiteral("dock_children"), children.error};
    }
    const SpaceAXSearch group = childElement(spaces, dock, QStringLiteral("mc"), *children.children);
    const bool found = group.element.has_value();
    return {found, found || !group.errorCode, QStringLiteral("mission_control_group"),
            group.errorCode.value_or(0)};
}

SpaceAXActionAttempt performSpaceAXAction(SpacesController& spaces, SpaceActionOperation operation,
                                          qint64 dock, quint32 displayID, std::optional<qint64> targetIndex,
                                          qint64 attempt) {
    SpaceAXActionAttempt result;
    result.action = actionOf(operation);
    result.attempts = attempt;
    const auto stop = [&](const char* stage, std::optional<qint64> code) {
        result.stage = QString::fromLatin1(stage);
        result.errorCode = code;
        return result;
    };
    const auto childrenOf = [&](SpacesElement element) {
        return spaces.children(dock, element);
    };

    const SpacesChildrenRead dockChildren = childrenOf(kSpacesApplicationElement);
    if (!dockChildren.children) {
        return stop("dock_children", dockChildren.error);
    }
    const SpaceAXSearch group = childElement(spaces, dock, QStringLiteral("mc"), *dockChildren.children);
    if (!group.element) {
        return stop("mission_control_group", group.errorCode);
    }
    const SpacesChildrenRead groupChildren = childrenOf(*group.element);
    if (!groupChildren.children) {
        return stop("mission_control_children", groupChildren.error);
    }
    const SpaceAXSearch display = displayElement(spaces, dock, displayID, *groupChildren.children);
    if (!display.element) {
        return stop("display_group", display.errorCode);
    }
    const SpacesChildrenRead displayChildren = childrenOf(*display.element);
    if (!displayChildren.children) {
        return stop("display_children", displayChildren.error);
    }
    const SpaceAXSearch bar =
        childElement(spaces, dock, QStringLiteral("mc.spaces"), *displayChildren.children);
    if (!bar.element) {
        return stop("spaces_group", bar.errorCode);
    }
    const SpacesChildrenRead barChildren = childrenOf(*bar.element);
    if (!barChildren.children) {
        return stop("spaces_children", barChildren.error);
    }
    SpacesElement control = 0;
    if (operation == SpaceActionOperation::create) {
        result.targetIdentifier = QStringLiteral("mc.spaces.add");
        const SpaceAXSearch add =
            childElement(spaces, dock, QStringLiteral("mc.spaces.add"), *barChildren.children);
        if (!add.element) {
            return stop("add_control", add.errorCode);
        }
        control = *add.element;
    } else {
        result.targetIdentifier = QStringLiteral("mc.spaces.list");
        result.targetIndex = targetIndex;
        const SpaceAXSearch list =
            childElement(spaces, dock, QStringLiteral("mc.spaces.list"), *barChildren.children);
        if (!list.element) {
            return stop("spaces_list", list.errorCode);
        }
        const SpacesChildrenRead buttons = childrenOf(*list.element);
        if (!buttons.children) {
            return stop("space_list_children", buttons.error);
        }
        if (!targetIndex || *targetIndex < 0 || *targetIndex >= buttons.children->size()) {
            return stop("space_control", std::nullopt);
        }
        control = (*buttons.children)[qsizetype(*targetIndex)];
    }
    const int code = spaces.performAction(dock, control, result.action);
    result.actionCalled = true;
    return stop("performed", code);
}

RuleLoggerLoggedValue notCalledSpaceActionDetails(const SpacesCallNames& names,
                                                  SpaceActionOperation operation) {
    return V::object({{QStringLiteral("api"), V::string(names.accessibilityAction)},
                      {QStringLiteral("action"), V::string(actionOf(operation))},
                      {QStringLiteral("called"), V::boolean(false)},
                      {QStringLiteral("returned"), V::string(QStringLiteral("not_called"))}});
}

void closeMissionControlIfOpened(SpacesController& spaces, qint64 dock, bool& openedByOperation,
                                 RuleLoggerDetails& returned) {
    if (!openedByOperation) {
        return;
    }
    const SpacesCallNames names = spaces.callNames();
    const SpaceAXOpenState state = readMissionControlOpenState(spaces, dock);
    returned[QStringLiteral("missionControlBeforeClose")] = state.logDetails(names);
    if (state.readSucceeded && state.isOpen) {
        returned[QStringLiteral("missionControlClose")] =
            SpaceNotificationResult::send(spaces).logDetails(names);
    } else {
        returned[QStringLiteral("missionControlClose")] =
            V::object({{QStringLiteral("api"), V::string(names.exposeAPI)},
                       {QStringLiteral("notification"), V::string(names.exposeNotification)},
                       {QStringLiteral("called"), V::boolean(false)},
                       {QStringLiteral("returned"), V::string(QStringLiteral("not_called"))}});
    }
    openedByOperation = false;
}

} // namespace mivo
