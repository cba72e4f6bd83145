#include "model/configurations/rule_region_configuration.h"
#include "model/test_values.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

RuleRegionPositionConfiguration position(const char* json) {
    return RuleRegionPositionConfiguration::fromComponentValue(value(json));
}

RuleRegionSizeConfiguration size(const char* json) {
    return RuleRegionSizeConfiguration::fromComponentValue(value(json));
}

// Summaries and number texts follow the current locale; these tests pin English.
class RegionLocale : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(RuleRegionConfigurationTest, DecodingAndEncoding) {
    struct Case {
        const char* stored;
        bool positionValid;
        const char* positionEncoded;
        bool sizeValid;
        const char* sizeEncoded;
    };
    const Case cases[] = {
        {"null", true, R"({"positionMode": "center"})", false, R"({"sizeMode": "percentage"})"},
        {R"("center")", true, R"({"positionMode": "center"})", false, R"({"sizeMode": "percentage"})"},
        {"{}", true, R"({"positionMode": "center"})", false, R"({"sizeMode": "percentage"})"},
        {R"({"positionMode": "coordinates", "x": 0, "y": 0, "sizeMode": "fixed", "width": 640, "height": 1.5})",
         true, R"({"positionMode": "coordinates", "x": {"$number": 0}, "y": {"$number": 0}})", true,
         R"({"sizeMode": "fixed", "width": {"$number": 640}, "height": {"$number": 1.5}})"},
        {R"({"positionMode": "coordinates", "x": -1, "y": 5, "width": 0, "height": 5})", false,
         R"({"positionMode": "coordinates", "x": {"$number": -1}, "y": {"$number": 5}})", false,
         R"({"sizeMode": "percentage", "width": {"$number": 0}, "height": {"$number": 5}})"},
        {R"({"positionMode": "coordinates", "x": 3, "sizeMode": "percentage", "width": 150, "height": 150})",
         false, R"({"positionMode": "coordinates", "x": {"$number": 3}})", true,
         R"({"sizeMode": "percentage", "width": {"$number": 150}, "height": {"$number": 150}})"},
        // Mode texts are compared exactly, untrimmed; a non-string mode is the fallback.
        {R"({"positionMode": " center", "sizeMode": 4, "x": "1", "width": 2, "height": 2})", false,
         R"({"positionMode": " center"})", true,
         R"({"sizeMode": "percentage", "width": {"$number": 2}, "height": {"$number": 2}})"},
        {R"({"positionMode": "middle", "x": 10, "sizeMode": "Fixed", "width": 5, "height": 5})", false,
         R"({"positionMode": "middle", "x": {"$number": 10}})", false,
         R"({"sizeMode": "Fixed", "width": {"$number": 5}, "height": {"$number": 5}})"},
    };
    for (const Case& c : cases) {
        const auto p = position(c.stored);
        const auto s = size(c.stored);
        EXPECT_EQ(p.isValid(), c.positionValid) << c.stored;
        EXPECT_EQ(s.isValid(), c.sizeValid) << c.stored;
        EXPECT_EQ(p.componentValue(), value(c.positionEncoded)) << c.stored;
        EXPECT_EQ(s.componentValue(), value(c.sizeEncoded)) << c.stored;
        EXPECT_EQ(RuleRegionPositionConfiguration::fromComponentValue(p.componentValue()), p) << c.stored;
        EXPECT_EQ(RuleRegionSizeConfiguration::fromComponentValue(s.componentValue()), s) << c.stored;
    }
    const auto held = position(R"({"positionMode": "middle", "x": 10})");
    EXPECT_EQ(held.mode, RuleRegionPositionMode::center);
    EXPECT_EQ(held.x, 10.0);
    EXPECT_EQ(held.unsupportedModeRawValue, "middle");
    EXPECT_EQ(RuleRegionPositionConfiguration::defaultComponentValue(),
              value(R"({"positionMode": "center"})"));
    EXPECT_EQ(RuleRegionSizeConfiguration::defaultComponentValue(), value(R"({"sizeMode": "percentage"})"));
}

TEST(RuleRegionConfigurationTest, Frames) {
    struct Case {
        const char* position;
        const char* size;
        double containerWidth;
        double containerHeight;
        std::optional<QRectF> frame;
    };
    const Case cases[] = {
        {R"({"positionMode": "center"})", R"({"sizeMode": "percentage", "width": 50, "height": 50})", 1920,
         1080, QRectF(480, 270, 960, 540)},
        {R"({"positionMode": "coordinates", "x": 10.7, "y": 20.2})",
         R"({"sizeMode": "fixed", "width": 100.5, "height": 99.5})", 500, 500, QRectF(10, 20, 101, 100)},
        {R"({"positionMode": "coordinates", "x": 0, "y": 0})", R"({"sizeMode": "fixed", "width": 0.3,
                                                                   "height": 0.3})",
         500, 500, QRectF(0, 0, 1, 1)},
        // Centred and larger than the container: a negative origin, not clipped.
        {R"({"positionMode": "center"})", R"({"sizeMode": "fixed", "width": 301, "height": 100})", 100, 100,
         QRectF(-101, 0, 301, 100)},
        // The origin comes from the unrounded size: (11 - 4.5) / 2 = 3.25.
        {R"({"positionMode": "center"})", R"({"sizeMode": "fixed", "width": 4.5, "height": 4.5})", 11, 11,
         QRectF(3, 3, 5, 5)},
        {R"({"positionMode": "center"})", R"({"sizeMode": "percentage", "width": 50, "height": 50})", 0, 1080,
         std::nullopt},
        {R"({"positionMode": "center"})", R"({"sizeMode": "percentage", "width": 50})", 100, 100,
         std::nullopt},
        {R"({"positionMode": "coordinates", "x": 1})", R"({"sizeMode": "fixed", "width": 5, "height": 5})",
         100, 100, std::nullopt},
        {R"({"positionMode": "corner"})", R"({"sizeMode": "fixed", "width": 5, "height": 5})", 100, 100,
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(regionFrame(position(c.position), size(c.size), c.containerWidth, c.containerHeight),
                  c.frame)
            << c.position << " " << c.size;
    }
    EXPECT_FALSE(regionFrame(position(R"({"positionMode": "center"})"),
                             size(R"({"sizeMode": "fixed", "width": 5, "height": 5})"), std::nan(""), 10));
}

TEST_F(RegionLocale, Summaries) {
    EXPECT_EQ(position(R"({"positionMode": "center", "x": 4})").summary("px"), "Center");
    EXPECT_EQ(position(R"({"positionMode": "coordinates", "x": 10, "y": 12.346})").summary("px"),
              "10 px, 12.35 px");
    EXPECT_EQ(position(R"({"positionMode": "coordinates", "y": 1920})").summary("pt"), "X pt, 1,920 pt");
    EXPECT_EQ(position(R"({"positionMode": "middle"})").summary("px"), "Unsupported");
    EXPECT_EQ(size("{}").summary("px"), "Width % × Height %");
    EXPECT_EQ(size(R"({"sizeMode": "fixed", "width": 640, "height": 480.5})").summary("px"),
              "640 px × 480.5 px");
    EXPECT_EQ(size(R"({"sizeMode": "odd", "width": 1})").summary("px"), "Unsupported");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(regionNumberText(1234.5), "1.234,5");
}
