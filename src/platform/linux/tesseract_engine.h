#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace mivo {

/// What the text recognition module answers for one image.
struct TesseractEngineAnswer {
    QStringList lines;
    /// 0 when the lines were read; otherwise the failure's code, and its message.
    int failureCode = 0;
    QString failureMessage;
};

/// The module's one entry point, found by kTesseractEngineEntryPoint. Blocking; called on one
/// thread only, which keeps the module's initialised engine between calls.
using TesseractEngineRecognize = void (*)(const QImage& image, TesseractEngineAnswer& answer);
inline constexpr char kTesseractEngineEntryPoint[] = "mivo_tesseract_engine_recognize";

} // namespace mivo
