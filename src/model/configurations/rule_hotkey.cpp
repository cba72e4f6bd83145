#include "model/configurations/rule_hotkey.h"

#include <QTextBoundaryFinder>
#include <limits>

namespace mivo {

namespace {

struct MemberInfo {
    RuleHotkey::Modifiers::Member member;
    const char* name;
};

constexpr MemberInfo kMembers[] = {
    {RuleHotkey::Modifiers::command, "command"},
    {RuleHotkey::Modifiers::option, "option"},
    {RuleHotkey::Modifiers::control, "control"},
    {RuleHotkey::Modifiers::shift, "shift"},
};

// The writer appends the display unchanged, and the reader cuts the text at every ";", so the
// semicolon key's display would never read back. The writer's form of that one display,
// a final "display:;" piece, is read as the display ";".
const QString kSemicolonDisplaySuffix = QStringLiteral(";display:;");

// Decimal digits, optionally after "+"; "-" only before zero. None for anything else,
// including values beyond 32 bits.
std::optional<quint32> readKeyCode(const QString& text) {
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(u'+')) {
        digits = digits.mid(1);
    } else if (digits.startsWith(u'-')) {
        digits = digits.mid(1);
        negative = true;
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<quint32>::max()) {
            return std::nullopt;
        }
    }
    if (negative && value != 0) {
        return std::nullopt;
    }
    return static_cast<quint32>(value);
}

bool holdsNonShiftModifier(RuleHotkey::Modifiers modifiers) {
    using M = RuleHotkey::Modifiers;
    return !modifiers.isDisjoint(M{M::command, M::option, M::control});
}

} // namespace

RuleHotkey::Modifiers RuleHotkey::Modifiers::fromText(const QString& text) {
    Modifiers result;
    const QStringList pieces = text.split(u',', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString name = piece.trimmed().toLower();
        for (const MemberInfo& info : kMembers) {
            if (name == QLatin1String(info.name)) {
                result.insert({info.member});
            }
        }
    }
    return result;
}

QStringList RuleHotkey::Modifiers::names() const {
    QStringList result;
    for (const MemberInfo& info : kMembers) {
        if (contains({info.member})) {
            result.append(QLatin1String(info.name));
        }
    }
    return result;
}

QString RuleHotkey::Modifiers::displayText() const { return KeyCodes::chordText(m_rawValue); }

QString RuleHotkey::textValue() const {
    return QStringLiteral("keycode:%1;modifiers:%2;display:").arg(keyCode).arg(modifiers.names().join(u',')) +
           keyDisplay;
}

QString RuleHotkey::displayText() const { return KeyCodes::chordText(modifiers.rawValue(), keyDisplay); }

std::optional<RuleHotkey> RuleHotkey::fromText(const QString& text, bool requiresModifier) {
    std::optional<quint32> keyCode;
    Modifiers modifiers;
    std::optional<QString> display;

    QStringView body(text);
    const bool endsWithSemicolonDisplay =
        text.endsWith(kSemicolonDisplaySuffix) || text == kSemicolonDisplaySuffix.mid(1);
    if (endsWithSemicolonDisplay) {
        body.chop(kSemicolonDisplaySuffix.size() - 1);
    }

    for (QStringView piece : body.split(u';')) {
        const qsizetype colon = piece.indexOf(u':');
        if (colon <= 0 || colon == piece.size() - 1) {
            continue;
        }
        const QString name = piece.left(colon).trimmed().toString().toLower();
        const QString value = piece.mid(colon + 1).trimmed().toString();
        if (name == u"keycode") {
            keyCode = value.isEmpty() ? std::nullopt : readKeyCode(value);
        } else if (name == u"modifiers") {
            modifiers = Modifiers::fromText(value);
        } else if (name == u"display") {
            display = value;
        }
    }
    if (endsWithSemicolonDisplay) {
        display = QStringLiteral(";");
    }

    if (!keyCode || *keyCode > std::numeric_limits<quint16>::max()) {
        return std::nullopt;
    }
    if (requiresModifier && !holdsNonShiftModifier(modifiers)) {
        return std::nullopt;
    }
    const auto name = keyNames().find(static_cast<quint16>(*keyCode));
    if (name != keyNames().end()) {
        display = name->second;
    } else if (!display) {
        return std::nullopt;
    }
    return RuleHotkey{*keyCode, modifiers, normalizedKeyDisplay(*display)};
}

QString RuleHotkey::normalizedKeyDisplay(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return trimmed;
    }
    // One unit that is not half of a pair is one grapheme: the usual key, read for every
    // hotkey of a rules file, needs no boundary finder.
    if (trimmed.size() == 1 && !trimmed.front().isSurrogate()) {
        return trimmed.toUpper();
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype firstEnd = graphemes.toNextBoundary();
    return firstEnd == trimmed.size() ? trimmed.toUpper() : trimmed;
}

std::optional<QString> RuleHotkey::keyName(quint16 keyCode, const std::optional<QString>& characters) {
    const auto name = keyNames().find(keyCode);
    if (name != keyNames().end()) {
        return name->second;
    }
    if (characters && !characters->trimmed().isEmpty()) {
        return normalizedKeyDisplay(*characters);
    }
    return std::nullopt;
}

const std::map<quint16, QString>& RuleHotkey::keyNames() {
    static const std::map<quint16, QString> names = [] {
        std::map<quint16, QString> result;
        for (const KeyCodes::Entry& entry : KeyCodes::table()) {
            if (entry.isNamedKey) {
                result.emplace(entry.keyCode, entry.display);
            }
        }
        return result;
    }();
    return names;
}

std::optional<RuleHotkey> RuleHotkey::fromEvent(const KeyPress& press) {
    const Modifiers modifiers = Modifiers::fromRawValue(press.modifiers);
    if (!holdsNonShiftModifier(modifiers)) {
        return std::nullopt;
    }
    const std::optional<QString> display = keyName(press.keyCode, press.characters);
    if (!display) {
        return std::nullopt;
    }
    return RuleHotkey{press.keyCode, modifiers, normalizedKeyDisplay(*display)};
}

std::optional<RuleKeystroke> RuleKeystroke::fromKeyEvent(const KeyPress& press) {
    const std::optional<QString> display = RuleHotkey::keyName(press.keyCode, press.characters);
    if (!display) {
        return std::nullopt;
    }
    return RuleKeystroke(press.keyCode, RuleHotkey::Modifiers::fromRawValue(press.modifiers),
                         RuleHotkey::normalizedKeyDisplay(*display));
}

const RuleKeystroke& RuleKeystroke::paste() {
    static const RuleKeystroke keystroke = [] {
        const KeyPress press = KeyCodes::pasteKeystroke();
        return RuleKeystroke(press.keyCode, RuleHotkey::Modifiers::fromRawValue(press.modifiers),
                             RuleHotkey::normalizedKeyDisplay(press.characters));
    }();
    return keystroke;
}

} // namespace mivo
