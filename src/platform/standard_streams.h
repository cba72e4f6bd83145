#pragma once

namespace mivo {

/// Opens /dev/null in place of each of standard input, output and error that the start left
/// closed (`mivo 2>&-`, a launcher that closes them). Call in `main` before anything opens a
/// descriptor, and after the answers of `--help` and `--version`, whose write to a closed output
/// must fail. Otherwise the first descriptor opened takes the closed one's number: the
/// termination signals' socket became standard error, so every log line went into it, its reader
/// spun on what it could not take for a signal, and SIGTERM was never seen.
void openClosedStandardStreams();

} // namespace mivo
