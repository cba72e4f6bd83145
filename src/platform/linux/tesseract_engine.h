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

/// The module's entry points, found by these names. An engine is made by `create`, recognises
/// any number of images and loads its languages on the first, and is freed by `destroy`; the
/// calls on one engine are made one at a time (they block), engines are independent.
using TesseractEngineCreate = void* (*)();
using TesseractEngineRecognize = void (*)(void* engine, const QImage& image, TesseractEngineAnswer& answer);
using TesseractEngineDestroy = void (*)(void* engine);
inline constexpr char kTesseractEngineCreateEntryPoint[] = "mivo_tesseract_engine_create";
inline constexpr char kTesseractEngineRecognizeEntryPoint[] = "mivo_tesseract_engine_recognize";
inline constexpr char kTesseractEngineDestroyEntryPoint[] = "mivo_tesseract_engine_destroy";

} // namespace mivo
