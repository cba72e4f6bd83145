#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_image_resize_editor.h"

namespace mivo {
namespace {

using namespace test;

/// The flow's pieces: texts as they stand, a field editor as its shown value, a numeric
/// editor as "#" and its shown number.
QStringList describe(const QList<RuleImageSettingsItem>& items) {
    QStringList shown;
    for (const RuleImageSettingsItem& item : items) {
        if (const QString* word = std::get_if<QString>(&item)) {
            shown.append(*word);
        } else if (const auto* field = std::get_if<RuleComponentValueEditor>(&item)) {
            const RuleComponentValue value = field->value.get();
            shown.append(value.asString() ? *value.asString() : QStringLiteral("?"));
        } else {
            shown.append("#" + std::get<RuleNumericValueEditor>(item).numberText(false));
        }
    }
    return shown;
}

TEST(ImageResizeEditor, FieldsFollowTheModeAndKeepTheirEntries) {
    const ScopedLocale english(QLocale::English, QLocale::UnitedStates);
    RecordedValue stored(dictionary({}));
    EXPECT_EQ(describe(imageResizeEditorItems(stored.binding(), {})),
              QStringList({"fit-within", "width", "#1,920", "px and height", "#1,080", "px"}));
    EXPECT_TRUE(stored.writes.isEmpty());

    auto items = imageResizeEditorItems(stored.binding(), {});
    std::get<RuleNumericValueEditor>(items[2]).setNumberText("800");
    EXPECT_EQ(stored.value, dictionary({{"maximumWidth", RuleComponentValue::number(800)}}));
    EXPECT_EQ(std::get<RuleNumericValueEditor>(items[2]).title, "Maximum Width");

    std::get<RuleComponentValueEditor>(items[0]).value.set(text("percentage"));
    items = imageResizeEditorItems(stored.binding(), {});
    EXPECT_EQ(describe(items), QStringList({"percentage", "#50"}));
    EXPECT_EQ(std::get<RuleNumericValueEditor>(items[1]).title, "Scale");
    EXPECT_EQ(stored.value, dictionary({{"maximumWidth", RuleComponentValue::number(800)},
                                        {"resizeMode", text("percentage")}}));

    RecordedValue unknown(dictionary({{"resizeMode", text("stretch")}}));
    EXPECT_EQ(describe(imageResizeEditorItems(unknown.binding(), {})),
              QStringList({"stretch", "width", "#1,920", "px and height", "#1,080", "px"}));
}

const QList<QByteArray> kEveryFormat{"png", "jpeg", "heic", "tiff"};

TEST(ImageConversionEditor, FormatDefaultsToPngAndKeepsOtherKeys) {
    RecordedValue stored(dictionary({{"quality", RuleComponentValue::number(0.8)}}));
    const auto items = imageConversionEditorItems(stored.binding(), kEveryFormat);
    EXPECT_EQ(describe(items), QStringList{"png"});
    const auto& format = std::get<RuleComponentValueEditor>(items[0]);
    EXPECT_EQ(format.schema.options.size(), 4);
    format.value.set(text(format.schema.options[2].key));
    EXPECT_EQ(stored.value,
              dictionary({{"quality", RuleComponentValue::number(0.8)}, {"format", text("heic")}}));
}

TEST(ImageConversionEditor, OffersOnlyTheFormatsThatCanBeWrittenAndTheStoredOne) {
    const auto offered = [](const RuleComponentValue& value, const QList<QByteArray>& writable) {
        RecordedValue stored(value);
        const auto items = imageConversionEditorItems(stored.binding(), writable);
        QStringList keys;
        for (const RuleValueOption& option : std::get<RuleComponentValueEditor>(items[0]).schema.options) {
            keys.append(option.key);
        }
        return keys;
    };
    const QList<QByteArray> withoutHeic{"bmp", "jpeg", "jpg", "png", "tif", "tiff", "webp"};
    EXPECT_EQ(offered(dictionary({}), withoutHeic), QStringList({"png", "jpeg", "tiff"}));
    EXPECT_EQ(offered(dictionary({{"format", text("jpeg")}}), withoutHeic),
              QStringList({"png", "jpeg", "tiff"}));
    // A rule that asks for HEIC still shows its choice.
    EXPECT_EQ(offered(dictionary({{"format", text("heic")}}), withoutHeic),
              QStringList({"png", "jpeg", "heic", "tiff"}));
    EXPECT_EQ(offered(dictionary({}), kEveryFormat), QStringList({"png", "jpeg", "heic", "tiff"}));
}

} // namespace
} // namespace mivo
