#include "model/catalog/trigger_output_lists.h"
#include "model/catalog/variable_definition_builders.h"

namespace mivo::detail {

using namespace Qt::StringLiterals;

namespace {

RuleVariableDefinition output(const QString& key, const QString& title, const QString& subject,
                              const RuleValueSchema& schema) {
    return definedVariable(key, title, QString(), subject, schema);
}

QList<RuleVariableDefinition> volumeOutputs(const QString& adjective) {
    const QString capitalized = adjective.left(1).toUpper() + adjective.mid(1);
    return {
        output(u"volumeName"_s, capitalized + u" Volume Name"_s, u"The "_s + adjective + u" volume name"_s,
               RuleValueSchema::text()),
        output(u"volumePath"_s, capitalized + u" Volume Path"_s, u"The "_s + adjective + u" volume path"_s,
               RuleValueSchema::folderPath()),
    };
}

} // namespace

const QList<RuleVariableDefinition>& volumeMountedOutputs() {
    static const QList<RuleVariableDefinition> list = volumeOutputs(u"mounted"_s);
    return list;
}

const QList<RuleVariableDefinition>& volumeUnmountedOutputs() {
    static const QList<RuleVariableDefinition> list = volumeOutputs(u"unmounted"_s);
    return list;
}

const QList<RuleVariableDefinition>& folderContentsChangedOutputs() {
    static const QList<RuleVariableDefinition> list{
        output(u"folderPath"_s, u"Watched Folder"_s, u"The watched folder"_s, RuleValueSchema::folderPath()),
        output(u"fileCount"_s, u"Item Count"_s, u"The folder's item count"_s, RuleValueSchema::count()),
        output(u"change"_s, u"Change Type"_s, u"The folder change"_s, RuleValueSchema::folderChange()),
        output(u"name"_s, u"Item Name"_s, u"The changed item name"_s, RuleValueSchema::text()),
        output(u"previousName"_s, u"Previous Item Name"_s, u"The previous item name"_s,
               RuleValueSchema::text()),
        output(u"path"_s, u"Item Path"_s, u"The changed item path"_s, RuleValueSchema::fileOrFolderPath()),
        output(u"previousPath"_s, u"Previous Item Path"_s, u"The previous item path"_s,
               RuleValueSchema::fileOrFolderPath()),
        output(u"kind"_s, u"Item Kind"_s, u"The changed item kind"_s, RuleValueSchema::itemKind()),
    };
    return list;
}

QList<RuleVariableDefinition> audioDeviceChangedOutputs(AudioDeviceDirection direction, bool isRequired) {
    const QString word = direction == AudioDeviceDirection::output ? u"output"_s : u"input"_s;
    const QString device = u"audio "_s + word + u" device"_s;
    const std::optional<QString> category = u"System"_s;
    const RuleValueSchema& text = RuleValueSchema::text();
    return {
        definedVariable(u"deviceName"_s, u"Device Name"_s, u"The name of the "_s + device + u'.',
                        u"The "_s + device, text, isRequired, category),
        definedVariable(u"deviceID"_s, u"Device ID"_s, u"The identifier of the "_s + device + u'.',
                        u"The "_s + device + u" ID"_s, text, isRequired, category),
        definedVariable(u"previousDeviceName"_s, u"Previous Device Name"_s,
                        u"The name of the "_s + device + u" before the change."_s,
                        u"The previous "_s + device, text, isRequired, category),
        definedVariable(u"previousDeviceID"_s, u"Previous Device ID"_s,
                        u"The identifier of the "_s + device + u" before the change."_s,
                        u"The previous "_s + device + u" ID"_s, text, isRequired, category),
    };
}

const QList<RuleVariableDefinition>& audioOutputDeviceChangedOutputs() {
    static const QList<RuleVariableDefinition> list =
        audioDeviceChangedOutputs(AudioDeviceDirection::output, true);
    return list;
}

const QList<RuleVariableDefinition>& audioInputDeviceChangedOutputs() {
    static const QList<RuleVariableDefinition> list =
        audioDeviceChangedOutputs(AudioDeviceDirection::input, false);
    return list;
}

} // namespace mivo::detail
