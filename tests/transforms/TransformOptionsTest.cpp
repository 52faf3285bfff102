// The transform options of wayfold-cli convert read into the stage's options.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/transforms/OptionParsing.h"

using gps::transforms::Options;

namespace {

// Each call starts from fresh Options, so the result shows the effect of one option alone. The
// checks are EXPECT because a function that returns a value can't use ASSERT; after a failure the
// caller still gets the options and carries on.
Options Read(std::string_view name, std::string_view value) {
    Options options;
    std::string error;
    EXPECT_TRUE(ApplyTransformOption(name, value, options, error)) << name << " " << value << ": " << error;
    EXPECT_EQ(error, "");
    return options;
}

}  // namespace

TEST(TransformOptions, GoodValues) {
    // The list names what to keep, so a kind left out, here routes, is switched off.
    Options only = Read("--only", "tracks,waypoints");
    EXPECT_TRUE(only.keepTracks && only.keepWaypoints && !only.keepRoutes);

    // The four numbers run south, west, north, east. ASSERT comes first because the lines below
    // dereference the optional.
    Options crop = Read("--crop", "24.5,120.9,25.3,122");
    ASSERT_TRUE(crop.crop);
    EXPECT_EQ(crop.crop->south, 24.5);
    EXPECT_EQ(crop.crop->west, 120.9);
    EXPECT_EQ(crop.crop->north, 25.3);
    EXPECT_EQ(crop.crop->east, 122);
    // Across the antimeridian, west lies east of east.
    EXPECT_TRUE(Read("crop", "-20,170,-10,-170").crop);

    // Both calls share one Options, which Read can't do, to show that a repeated --privacy adds a
    // zone instead of replacing the first. The size is asserted before index 1 is read.
    Options privacy;
    std::string error;
    ASSERT_TRUE(ApplyTransformOption("--privacy", "25.03,121.56,500", privacy, error));
    ASSERT_TRUE(ApplyTransformOption("--privacy", "-33.9,18.4,1000.5", privacy, error));
    ASSERT_EQ(privacy.privacy.size(), 2u);
    EXPECT_EQ(privacy.privacy[1].metres, 1000.5);

    // A bare number counts seconds, fractions allowed: -90.5 gives -90,500 ms. With colons it is
    // hours:minutes, then optional seconds, and the sign covers the whole value: -1:30:15 is
    // -(3600 + 1800 + 15) s, or -5,415,000 ms.
    struct Shift {
        const char* text;
        int64_t milliseconds;
    };
    for (const Shift& shift : {Shift{"3600", 3'600'000}, Shift{"+3600", 3'600'000}, Shift{"-90.5", -90'500},
                               Shift{"+01:00", 3'600'000}, Shift{"-8:00", -28'800'000}, Shift{"+00:00:01", 1000},
                               Shift{"-1:30:15", -5'415'000}}) {
        EXPECT_EQ(Read("--time-shift", shift.text).timeShiftMilliseconds, shift.milliseconds) << shift.text;
    }

    EXPECT_EQ(Read("--split-tracks", "day").split, gps::transforms::SplitRule::Day);
    const Options gap = Read("--split-tracks", "gap=45");
    EXPECT_EQ(gap.split, gps::transforms::SplitRule::Gap);
    EXPECT_EQ(gap.splitGapMinutes, 45);
    EXPECT_TRUE(Read("--reverse", "").reverse);
    EXPECT_EQ(Read("--simplify", "500").simplifyCount, 500u);
    EXPECT_EQ(Read("--simplify-error", "2.5").simplifyMetres, 2.5);
    // An empty value is accepted here and selects 50, whereas --simplify refuses one.
    EXPECT_EQ(Read("--tracks-to-routes", "").tracksToRoutes, 50u);
    EXPECT_EQ(Read("--tracks-to-routes", "120").tracksToRoutes, 120u);
    EXPECT_TRUE(Read("--routes-to-tracks", "").routesToTracks);
}

TEST(TransformOptions, BadValuesAreRefusedNamingTheOption) {
    struct Case {
        const char* name;
        const char* value;
    };
    // Several rows sit just past a limit: latitude 91, longitude -181, 75 minutes, or south 10
    // above north 5. A zero shift is refused in every spelling listed, 1.2345 s would be 1234.5
    // ms, and the row of twenty nines exceeds what int64_t can hold.
    const std::vector<Case> cases = {
        {"--only", "tracks,photos"}, {"--only", ""},
        {"--crop", "1,2,3"},        {"--crop", "1,2,3,4,5"},       {"--crop", "91,0,92,1"},
        {"--crop", "10,0,5,1"},      {"--crop", "0,0,1,east"},      {"--crop", "0,-181,1,1"},
        {"--privacy", "95,0,100"},   {"--privacy", "25,121"},       {"--privacy", "25,121,0"},
        {"--privacy", "25,121,-5"},  {"--privacy", "25,121,nan"},
        {"--time-shift", "0"},       {"--time-shift", "+00:00"},    {"--time-shift", "-0:00:00"},
        {"--time-shift", ""},        {"--time-shift", "soon"},      {"--time-shift", "1:75"},
        {"--time-shift", "1:2:3:4"}, {"--time-shift", "+-5"},       {"--time-shift", "1.2345"},
        {"--time-shift", "99999999999999999999"},
        {"--split-tracks", "week"},  {"--split-tracks", "gap=0"},   {"--split-tracks", "gap=soon"},
        {"--split-tracks", "gap="},  {"--split-tracks", ""},
        {"--reverse", "yes"},
        {"--simplify", "0"},         {"--simplify", "1"},           {"--simplify", "many"},
        {"--simplify", "-5"},        {"--simplify", "2.5"},         {"--simplify", ""},
        {"--simplify-error", "0"},   {"--simplify-error", "-1"},    {"--simplify-error", "inf"},
        {"--tracks-to-routes", "1"}, {"--tracks-to-routes", "lots"},
        {"--routes-to-tracks", "3"},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since all rows share the same assertions.
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        Options options;
        options.simplifyCount = 7;  // a value read before stays
        std::string error;
        EXPECT_FALSE(ApplyTransformOption(c.name, c.value, options, error));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        // A refused value must leave no partial result. In "tracks,photos" the first word is good,
        // yet all three keep flags must still be set once the second is rejected.
        EXPECT_TRUE(options.keepWaypoints && options.keepRoutes && options.keepTracks);
        EXPECT_FALSE(options.crop || options.timeShiftMilliseconds || options.tracksToRoutes);
        EXPECT_TRUE(options.privacy.empty());
        EXPECT_EQ(options.simplifyCount, 7u);
        EXPECT_EQ(options.split, gps::transforms::SplitRule::None);
    }
    Options options;
    std::string error;
    EXPECT_FALSE(ApplyTransformOption("--shrink", "5", options, error));
    // The whole message is pinned, and the last test relies on its word "unknown" to tell an
    // unrecognised name from a bad value.
    EXPECT_EQ(error, "unknown option --shrink");
}

TEST(TransformOptions, TheListNamesEveryOptionTheParserReads) {
    std::vector<std::string> names;
    for (const TransformOption& option : TransformOptions()) names.push_back(option.name);
    // Vector equality also checks the order, so adding, removing or moving an entry in
    // TransformOptions() means changing this list.
    EXPECT_EQ(names, (std::vector<std::string>{"--only", "--crop", "--privacy", "--time-shift", "--split-tracks",
                                               "--reverse", "--simplify", "--simplify-error", "--tracks-to-routes",
                                               "--routes-to-tracks"}));
    // The empty value suits some options, such as --reverse, and is refused by others, such as
    // --crop. The return value is therefore ignored, and only an error calling the name unknown
    // fails the test.
    for (const TransformOption& option : TransformOptions()) {
        Options options;
        std::string error;
        (void)ApplyTransformOption(option.name, "", options, error);
        EXPECT_EQ(error.find("unknown"), std::string::npos) << option.name;
    }
}
