#pragma once

namespace mivo {

class InputSources;

/// What the definition builders may read of the running system while the catalogue is built.
/// Definitions are otherwise constant data.
struct RuleCatalogContext {
    /// The keyboard input sources offered by the input-source parameter; null counts as none.
    const InputSources* inputSources = nullptr;
};

} // namespace mivo
