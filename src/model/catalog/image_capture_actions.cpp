#include "model/catalog/image_capture_actions.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_region_configuration.h"

namespace mivo {

using namespace Qt::StringLiterals;

RuleParameterDefinition sourceImageParameter(const QString& id) {
    return withDefaultValue(definedParameter(id, u"Source Image"_s, RuleValueSchema::imageSource(), true),
                            RuleImageSourceConfiguration::defaultComponentValue());
}

RuleParameterDefinition captureTargetParameter(const QString& id) {
    return withDefaultValue(definedParameter(id, u"Capture Target"_s, RuleValueSchema::captureTarget(), true),
                            RuleCaptureTarget::defaultComponentValue());
}

namespace {

/// A new resize fits within 1920 by 1080, or scales to 50 % once switched to a percentage.
/// The numbers are stored as integers, unlike the number defaults of the schema's fields.
RuleComponentValue defaultResize() {
    return RuleComponentValue::dictionary({
        {u"resizeMode"_s, RuleComponentValue::string(rawValue(RuleImageResizeMode::fitWithin))},
        {u"maximumWidth"_s, RuleComponentValue::integer(1920)},
        {u"maximumHeight"_s, RuleComponentValue::integer(1080)},
        {u"scale"_s, RuleComponentValue::integer(50)},
    });
}

} // namespace

void appendImageCaptureActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory images = RuleCategories::imagesAndScreenCapture();
    const QList<RuleSystemPermissionRequirement> screenRecording{
        RuleSystemPermissionRequirement::screenRecording};
    const QString sourceImage = u"sourceImage"_s;
    const QString captureTarget = u"captureTarget"_s;
    definitions.append(definedAction(images, 1,
                                     {ActionKeys::imageCaptureScreenOrWindow,
                                      u"Capture Screen or Window"_s,
                                      u"Capture a selected screen, area, or window."_s,
                                      u"Capture {captureTarget}"_s,
                                      {u"capture"_s, u"screenshot"_s, u"screen"_s, u"window"_s, u"image"_s}},
                                     {captureTargetParameter(captureTarget)}, screenRecording));
    definitions.append(definedAction(
        images, 3,
        {ActionKeys::imageRecognizeTextInImage,
         u"Recognize Text in Image"_s,
         u"Use OCR to recognize text in an image file, the first matching image in a folder, or an Image Variable."_s,
         u"Recognize text in {sourceImage}"_s,
         {u"image"_s, u"OCR"_s, u"optical character recognition"_s, u"recognize text"_s, u"extract text"_s,
          u"scan"_s}},
        {sourceImageParameter(sourceImage)}));
    definitions.append(
        definedAction(images, 2,
                      {ActionKeys::imageRecognizeTextOnScreen,
                       u"Recognize Text on Screen"_s,
                       u"Use OCR to capture and recognize text on a selected screen, area, or window."_s,
                       u"Recognize text on {captureTarget}"_s,
                       {u"screen"_s, u"window"_s, u"capture"_s, u"OCR"_s, u"optical character recognition"_s,
                        u"recognize text"_s, u"extract text"_s, u"scan"_s}},
                      {captureTargetParameter(captureTarget)}, screenRecording));
    definitions.append(definedAction(
        images, 7,
        {ActionKeys::imageGetColorUnderPointer,
         u"Get Color Under Pointer"_s,
         u"Read the color under the pointer as HEX or RGB text."_s,
         u"Get the {format} color under the pointer"_s,
         {u"color"_s, u"cursor"_s, u"mouse"_s, u"screen"_s, u"picker"_s, u"HEX"_s, u"RGB"_s}},
        {withDefaultValue(definedParameter(u"format"_s, u"Format"_s, RuleValueSchema::colorFormat(), true),
                          RuleComponentValue::string(u"hex"_s))},
        screenRecording));
    definitions.append(definedAction(
        images, 4,
        {ActionKeys::imageResize,
         u"Resize Image"_s,
         u"Resize an image from a file, a folder's first matching image, or an Image Variable while preserving its aspect ratio and format."_s,
         u"Resize {sourceImage} {resize}"_s,
         {u"image"_s, u"resize"_s, u"scale"_s, u"dimensions"_s, u"pixels"_s}},
        {sourceImageParameter(sourceImage),
         withDefaultValue(definedParameter(u"resize"_s, u"Resize"_s, RuleValueSchema::imageResize(), true),
                          defaultResize())}));
    definitions.append(definedAction(
        images, 5,
        {ActionKeys::imageCrop,
         u"Crop Image"_s,
         u"Crop a pixel region from an image file, a folder's first matching image, or an Image Variable."_s,
         u"Crop {sourceImage} {cropPosition} {cropSize}"_s,
         {u"image"_s, u"crop"_s, u"trim"_s, u"region"_s, u"coordinates"_s, u"dimensions"_s, u"pixels"_s}},
        {sourceImageParameter(sourceImage),
         withDefaultValue(
             definedParameter(u"cropPosition"_s, u"Position"_s, RuleValueSchema::regionPosition(), true),
             RuleRegionPositionConfiguration::defaultComponentValue()),
         withDefaultValue(definedParameter(u"cropSize"_s, u"Size"_s, RuleValueSchema::regionSize(), true),
                          RuleRegionSizeConfiguration::defaultComponentValue())}));
    definitions.append(definedAction(
        images, 6,
        {ActionKeys::imageConvert,
         u"Convert Image"_s,
         u"Convert an image from a file, a folder's first matching image, or an Image Variable to PNG, JPEG, HEIC, or TIFF without changing its dimensions."_s,
         u"Convert {sourceImage} to {conversion}"_s,
         {u"image"_s, u"convert"_s, u"format"_s, u"PNG"_s, u"JPEG"_s, u"HEIC"_s, u"TIFF"_s}},
        {sourceImageParameter(sourceImage),
         withDefaultValue(
             // Not required: an empty dictionary, or none, converts to PNG.
             definedParameter(u"conversion"_s, u"Format"_s, RuleValueSchema::imageConversion(), false),
             RuleComponentValue::dictionary(
                 {{u"format"_s, RuleComponentValue::string(rawValue(RuleImageConversionFormat::png))}}))}));
}

} // namespace mivo
