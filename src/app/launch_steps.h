#pragma once

namespace mivo {

class Settings;
class Updater;

/// The text-substitution defaults written false at every launch, in this order.
inline constexpr const char* kTextSubstitutionDefaults[] = {
    "NSAutomaticCapitalizationEnabled",    "NSAutomaticDashSubstitutionEnabled",
    "NSAutomaticInlinePredictionEnabled",  "NSAutomaticPeriodSubstitutionEnabled",
    "NSAutomaticQuoteSubstitutionEnabled", "NSAutomaticSpellingCorrectionEnabled",
    "NSAutomaticTextCompletionEnabled",    "NSAutomaticTextReplacementEnabled",
};

/// Switches the automatic text substitutions off: every default above is written false.
void switchOffTextSubstitutions(Settings& settings);

/// Starts the updater once launching has finished. On the first launch automatic checks are
/// switched on and automatic downloads off; later the user's choices stand, except that
/// automatic downloads imply automatic checks. With automatic checks on, a check starts:
/// quietly when updates download by themselves, shown to the user otherwise. An unsupported
/// updater is left alone.
void startSoftwareUpdater(Updater& updater);

} // namespace mivo
