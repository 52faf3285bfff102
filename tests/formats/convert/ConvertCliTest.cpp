// End to end through wayfold-cli: a small file of every format converted to every
// target the program offers for it, read back, and compared field by field with
// what the source file holds (names, coordinates, heights, times); and GPX written
// from a GDB file converted back to GDB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertTestSupport.h"
#include "core/GPSFileManager.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/FormatRegistry.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexFields.h"
#include "formats/etrex/WTRFile.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/gtm/GTMFile.h"
#include "formats/gtm/GTMFixtures.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"

namespace {

// Seconds from 1970-01-01 to 1989-12-31, where the eTrex and GTM counts start.
constexpr uint32_t kEtrexEpoch = 631065600;

// What a file holds, in one form for every format: names in CP950, coordinates in
// degrees, times in seconds since 1970; the track points of all tracks in one run.
struct WayPoint {
    std::string name;
    double latitude;
    double longitude;
    std::optional<double> height;
    std::optional<uint32_t> time;
};

struct Values {
    std::vector<WayPoint> wayPoints;
    std::vector<TestPoint> points;
};

std::optional<double> HeightIf(bool defined, double height) {
    if (!defined || IsUnknownHeight(height)) return std::nullopt;
    return height;
}

Values ValuesOf(const CGPSFile& file) {
    Values v;
    if (const auto* mps = dynamic_cast<const CMPSFile*>(&file)) {
        for (const auto& w : mps->WayPointList().chunks) {
            v.wayPoints.push_back({w->Name, UnitsToDegrees(w->Latitude), UnitsToDegrees(w->Longitude),
                                   HeightIf(w->HeightDefined, w->Height), std::nullopt});
        }
        for (const auto& t : mps->TrackList().chunks) {
            for (uint32_t i = 0; i < t->PointCount(); ++i) {
                CMPSTrackPoint p = t->Point(i);
                std::optional<uint32_t> time;
                if (p.TimeDefined && p.Time != kMPSNoTime) time = p.Time;
                v.points.push_back({UnitsToDegrees(p.Latitude), UnitsToDegrees(p.Longitude),
                                    HeightIf(p.HeightDefined, p.Height), time});
            }
        }
    } else if (const auto* gdb = dynamic_cast<const CGDBFile*>(&file)) {
        for (const auto& w : gdb->WayPointList().chunks) {
            GPSWayPointInfo info{};
            w->GetInfo(info);
            std::optional<uint32_t> time;
            if (w->TimeDefined) time = w->Time;
            v.wayPoints.push_back({FieldText(info.name, sizeof info.name), UnitsToDegrees(w->Latitude),
                                   UnitsToDegrees(w->Longitude), HeightIf(w->HeightDefined, w->Height), time});
        }
        for (const auto& t : gdb->TrackList().chunks) {
            for (const CGDBTrackPoint& p : t->points) {
                std::optional<uint32_t> time;
                if (p.TimeDefined) time = p.Time;
                v.points.push_back({UnitsToDegrees(p.Latitude), UnitsToDegrees(p.Longitude),
                                    HeightIf(p.HeightDefined, p.Height), time});
            }
        }
    } else if (const auto* gpx = dynamic_cast<const CGPXFile*>(&file)) {
        for (const auto& w : gpx->wayPoints.records) {
            std::optional<uint32_t> time;
            if (w->HasTime()) time = static_cast<uint32_t>(w->Time);
            v.wayPoints.push_back({Cp950(w->Name), w->Latitude, w->Longitude, HeightIf(w->HasHeight(), w->Height), time});
        }
        for (const auto& t : gpx->tracks.records) {
            for (const GPXTrackPoint& p : t->AllPoints()) {
                std::optional<uint32_t> time;
                if (p.HasTime()) time = static_cast<uint32_t>(p.Time);
                v.points.push_back({p.Latitude, p.Longitude, HeightIf(p.HasHeight(), p.Height), time});
            }
        }
    } else if (const auto* evo = dynamic_cast<const CEVOFile*>(&file)) {
        for (const EVOWayPointRecord& w : evo->wayPoints.records) {
            v.wayPoints.push_back({FieldText(w.Name, sizeof w.Name), UnitsToDegrees(w.Latitude),
                                   UnitsToDegrees(w.Longitude), HeightIf(true, w.Height), std::nullopt});
        }
        for (const EVOTrackRecord& t : evo->tracks.records) {
            for (const EVOTrackPoint& p : t.Points) {
                v.points.push_back({UnitsToDegrees(p.Latitude), UnitsToDegrees(p.Longitude), HeightIf(true, p.Height),
                                    p.Time + kEtrexEpoch});
            }
        }
    } else if (const auto* wtr = dynamic_cast<const CWTRFile*>(&file)) {
        for (const WTRWayPointRecord& w : wtr->wayPoints.records) {
            v.wayPoints.push_back({FieldText(w.Name, sizeof w.Name), UnitsToDegrees(w.Latitude),
                                   UnitsToDegrees(w.Longitude), HeightIf(true, w.Height), std::nullopt});
        }
        for (const WTRTrackRecord& t : wtr->tracks.records) {
            for (const WTRTrackPoint& p : t.Points) {
                v.points.push_back({UnitsToDegrees(p.Latitude), UnitsToDegrees(p.Longitude), HeightIf(true, p.Height),
                                    p.Time + kEtrexEpoch});
            }
        }
    } else if (const auto* gtm = dynamic_cast<const CGTMFile*>(&file)) {
        for (const CGTMWayPoint::Record& w : gtm->waypoints.records) {
            std::optional<uint32_t> time;
            if (w.Date != 0) time = w.Date + kEtrexEpoch;
            v.wayPoints.push_back({GTMTrimmedName(w.Name), w.Latitude, w.Longitude, HeightIf(true, w.Height), time});
        }
        for (uint32_t i = 0; i < gtm->trackLog.PointCount(); ++i) {
            CGTMTrackLog::Point p = gtm->trackLog.At(i);
            std::optional<uint32_t> time;
            if (p.Date != 0) time = p.Date + kEtrexEpoch;
            v.points.push_back({p.Latitude, p.Longitude, HeightIf(true, p.Height), time});
        }
    }
    return v;
}

// ---- The sources: the same few values in every format, as far as each holds them.

constexpr double kHeight1 = 12.5;
constexpr uint32_t kTime1 = 1600000000;

void SaveMps(const std::string& path) {
    CMPSFile mps;
    struct W {
        const char* name;
        double lat, lon;
        std::optional<double> height;
    } wayPoints[] = {{"北投", 25.125, 121.5, kHeight1}, {"HUT", -33.75, -70.5, std::nullopt}};
    for (const W& c : wayPoints) {
        auto w = NewImportedWayPoint();
        w->Name = Cp950(c.name);
        w->Latitude = DegreesToUnits(c.lat);
        w->Longitude = DegreesToUnits(c.lon);
        w->HeightDefined = c.height ? 1 : 0;
        w->Height = c.height.value_or(kUnknownHeight);
        w->Display = 1;
        w->Icon = 18;
        w->Build();
        mps.AppendWayPoint(std::move(w));
    }
    auto track = std::make_unique<CMPSChunkTrack>();
    track->Name = "walk";
    std::vector<CMPSTrackPoint> points(3);
    points[0] = {DegreesToUnits(25.0), DegreesToUnits(121.0), 1, 10.5, 1, kTime1, {}};
    points[1] = {DegreesToUnits(25.25), DegreesToUnits(121.25), 0, kUnknownHeight, 0, kMPSNoTime, {}};
    points[2] = {DegreesToUnits(25.5), DegreesToUnits(121.75), 1, -3.25, 1, kTime1 + 120, {}};
    track->Build(points);
    mps.AppendTrack(std::move(track));
    ASSERT_EQ(mps.Save(path), 1);
}

void SaveGdb(const std::string& path) {
    CGDBFile gdb;
    for (int i = 0; i < 2; ++i) {
        auto w = std::make_unique<CGDBChunkWayPoint>();
        w->Name = i == 0 ? "北投" : "HUT";
        w->Latitude = DegreesToUnits(i == 0 ? 25.125 : -33.75);
        w->Longitude = DegreesToUnits(i == 0 ? 121.5 : -70.5);
        w->HeightDefined = i == 0 ? 1 : 0;
        w->Height = i == 0 ? kHeight1 : 0.0;
        w->TimeDefined = i == 0 ? 1 : 0;
        w->Time = i == 0 ? kTime1 - 60 : 0;
        w->Display = static_cast<uint32_t>(i);
        // Symbols the GPX writer names (summit, park); others all become one name.
        w->Icon = i == 0 ? 106 : 46;
        w->Build();
        gdb.AppendWayPoint(std::move(w));
    }
    auto track = std::make_unique<CGDBChunkTrack>();
    track->Name = "walk";
    track->points.resize(3);
    track->points[0] = {DegreesToUnits(25.0), DegreesToUnits(121.0), 10.5, 0, 0, kTime1, 1, 1, 0, 0};
    track->points[1] = {DegreesToUnits(25.25), DegreesToUnits(121.25), 0, 0, 0, 0, 0, 0, 0, 0};
    track->points[2] = {DegreesToUnits(25.5), DegreesToUnits(121.75), -3.25, 0, 0, kTime1 + 120, 1, 1, 0, 0};
    track->Build();
    gdb.AppendTrack(std::move(track));
    ASSERT_EQ(gdb.Save(path), 1);
}

void SaveGpx(const std::string& path) {
    WriteTextFile(path,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<gpx version=\"1.1\" creator=\"other\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                  "<wpt lat=\"25.125\" lon=\"121.5\"><ele>12.5</ele><time>2020-09-13T12:25:40Z</time>"
                  "<name>北投</name></wpt>\n"
                  "<wpt lat=\"-33.75\" lon=\"-70.5\"><name>HUT</name></wpt>\n"
                  "<trk><name>walk</name><trkseg>"
                  "<trkpt lat=\"25\" lon=\"121\"><ele>10.5</ele><time>2020-09-13T12:26:40Z</time></trkpt>"
                  "<trkpt lat=\"25.25\" lon=\"121.25\"/></trkseg><trkseg>"
                  "<trkpt lat=\"25.5\" lon=\"121.75\"><ele>-3.25</ele><time>2020-09-13T12:28:40Z</time></trkpt>"
                  "</trkseg></trk>\n"
                  "</gpx>\n");
}

std::unique_ptr<CEVOFile> EvoSource() {
    auto owned = std::make_unique<CEVOFile>();
    CEVOFile& evo = *owned;
    for (int i = 0; i < 2; ++i) {
        EVOWayPointRecord w = NewImportedEVOWayPoint();
        w.Icon = 18;
        w.Latitude = DegreesToUnits(i == 0 ? 25.125 : -33.75);
        w.Longitude = DegreesToUnits(i == 0 ? 121.5 : -70.5);
        w.Height = i == 0 ? static_cast<float>(kHeight1) : kUnknownHeight;
        w.Depth = kUnknownHeight;
        etrex::SetTextField(w.Name, sizeof w.Name, i == 0 ? Cp950("北投") : "HUT");
        evo.wayPoints.records.push_back(w);
    }
    EVOTrackRecord& track = evo.tracks.records.emplace_back();
    etrex::SetTextField(track.Name, sizeof track.Name, "walk");
    track.Points = {
        {DegreesToUnits(25.0), DegreesToUnits(121.0), kTime1 - kEtrexEpoch, 10.5f, kUnknownHeight, 1},
        {DegreesToUnits(25.25), DegreesToUnits(121.25), kTime1 + 60 - kEtrexEpoch, kUnknownHeight, kUnknownHeight, 0},
        {DegreesToUnits(25.5), DegreesToUnits(121.75), kTime1 + 120 - kEtrexEpoch, -3.25f, kUnknownHeight, 1},
    };
    evo.header.Waypoints = 2;
    evo.header.Tracks = 1;
    return owned;
}

void SaveEvo(const std::string& path) { ASSERT_EQ(EvoSource()->Save(path), 1); }

void SaveWtr(const std::string& path) {
    CWTRFile wtr;
    ASSERT_EQ(wtr.ImportFrom(*EvoSource()), 1);
    ASSERT_EQ(wtr.Save(path), 1);
}

void SaveGtm(const std::string& path) {
    GtmCounts n;
    n.waypoints = 2;
    n.wayPointStyles = 1;
    n.trackPoints = 3;
    n.tracks = 2;
    Bytes file;
    file.raw(GtmHeader(n))
        .raw(GtmGridDatum())
        .raw(GtmWayPoint(25.125, 121.5, Cp950("北投") + "      ", "", 48, 12.5f, kTime1 - kEtrexEpoch))
        .raw(GtmWayPoint(-33.75, -70.5, "HUT       ", "", 48, 7.25f, 0))
        .raw(GtmWayPointStyle())
        .raw(GtmTrackPoint(25.0, 121.0, 1, 10.5f, kTime1 - kEtrexEpoch))
        .raw(GtmTrackPoint(25.25, 121.25, 0, 11.0f, 0))
        .raw(GtmTrackPoint(25.5, 121.75, 1, -3.25f, kTime1 + 120 - kEtrexEpoch))
        .raw(GtmTrackStyle("walk"))
        .raw(GtmTrackStyle("back"));
    WriteFile(path, file);
}

// ---- The comparison.

// Formats whose waypoints and points say when they have no height or time. (GPX
// could, but Wayfold writes an absent height as 0 and a GDB point without a time at
// the epoch.)
bool SaysWhatIsAbsent(const std::string& ext) { return ext == "mps" || ext == "gdb"; }

void ExpectSameValues(const Values& source, const Values& target, const std::string& from, const std::string& to) {
    // GPX writes six decimals; the Garmin units are truncated from degrees.
    const double tolerance = from == "gpx" || to == "gpx" ? 1e-6 : 2e-7;
    ASSERT_EQ(target.wayPoints.size(), source.wayPoints.size());
    for (size_t i = 0; i < source.wayPoints.size(); ++i) {
        const WayPoint& s = source.wayPoints[i];
        const WayPoint& t = target.wayPoints[i];
        SCOPED_TRACE("waypoint " + Utf8(s.name));
        EXPECT_EQ(t.name, s.name);
        EXPECT_NEAR(t.latitude, s.latitude, tolerance);
        EXPECT_NEAR(t.longitude, s.longitude, tolerance);
        if (s.height) {
            ASSERT_TRUE(t.height);
            EXPECT_NEAR(*t.height, *s.height, 1e-6);
        } else if (SaysWhatIsAbsent(to)) {
            EXPECT_FALSE(t.height) << *t.height;
        }
        // Only GDB and GPX waypoints hold a time, and only this pair carries it.
        if (from == "gpx" && to == "gdb") {
            EXPECT_EQ(t.time, s.time);
        }
    }
    ASSERT_EQ(target.points.size(), source.points.size());
    for (size_t i = 0; i < source.points.size(); ++i) {
        const TestPoint& s = source.points[i];
        const TestPoint& t = target.points[i];
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_NEAR(t.latitude, s.latitude, tolerance);
        EXPECT_NEAR(t.longitude, s.longitude, tolerance);
        if (s.height) {
            ASSERT_TRUE(t.height);
            EXPECT_NEAR(*t.height, *s.height, 1e-6);
        } else if (SaysWhatIsAbsent(to)) {
            EXPECT_FALSE(t.height);
        }
        if (s.time) {
            EXPECT_EQ(t.time, s.time);
        } else if (SaysWhatIsAbsent(to)) {
            EXPECT_FALSE(t.time);
        }
    }
}

std::vector<std::string> OfferedTargets(const std::string& path) {
    CliResult targets = RunCliProgram({"targets", path});
    EXPECT_EQ(targets.status, 0) << targets.err;
    std::vector<std::string> extensions;
    std::istringstream lines(targets.out);
    std::string index, extension, rest;
    while (lines >> index >> extension && std::getline(lines, rest)) extensions.push_back(extension);
    return extensions;
}

struct SourceCase {
    const char* extension;
    void (*save)(const std::string& path);
};

TEST(ConvertCli, EverySourceToEveryOfferedTargetKeepsItsValues) {
    ASSERT_TRUE(FileExists(WAYFOLD_CLI_PATH)) << "build the wayfold-cli target first";
    const SourceCase sources[] = {
        {"mps", SaveMps}, {"gdb", SaveGdb}, {"gpx", SaveGpx}, {"evo", SaveEvo}, {"wtr", SaveWtr}, {"gtm", SaveGtm},
    };
    CGPSFileManager manager(CreateFormatPrototypes());
    for (const SourceCase& source : sources) {
        SCOPED_TRACE(std::string("from ") + source.extension);
        TempDir dir;
        const std::string path = dir.File(std::string("trip.") + source.extension);
        source.save(path);
        std::unique_ptr<CGPSFile> sourceFile = manager.OpenFile(path);
        ASSERT_TRUE(sourceFile);
        const Values sourceValues = ValuesOf(*sourceFile);
        ASSERT_EQ(sourceValues.wayPoints.size(), 2u);
        ASSERT_EQ(sourceValues.points.size(), 3u);

        // Every format reaches every other one.
        std::vector<std::string> offered = OfferedTargets(path);
        std::set<std::string> expected = {"mps", "gdb", "gpx", "evo", "wtr", "gtm"};
        expected.erase(source.extension);
        EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), expected);
        EXPECT_EQ(offered.size(), expected.size());

        for (const std::string& target : offered) {
            SCOPED_TRACE("to " + target);
            CliResult run = RunCliProgram({"convert", "--to", target, "--new-folder", target, path});
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            std::unique_ptr<CGPSFile> written = manager.OpenFile(dir.File(target + "/trip." + target));
            ASSERT_TRUE(written) << run.out;
            ExpectSameValues(sourceValues, ValuesOf(*written), source.extension, target);
        }
    }
}

TEST(ConvertCli, GpxWrittenFromGdbComesBackAsTheSameGdb) {
    TempDir dir;
    SaveGdb(dir.File("trip.gdb"));
    ASSERT_EQ(RunCliProgram({"convert", "--to", "gpx", dir.File("trip.gdb")}).status, 0);
    ASSERT_EQ(RunCliProgram({"convert", "--to", "gdb", "--new-folder", "back", dir.File("trip.gpx")}).status, 0);

    CGPSFileManager manager(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> original = manager.OpenFile(dir.File("trip.gdb"));
    std::unique_ptr<CGPSFile> back = manager.OpenFile(dir.File("back/trip.gdb"));
    ASSERT_TRUE(original);
    ASSERT_TRUE(back);
    const auto& from = dynamic_cast<const CGDBFile&>(*original);
    const auto& to = dynamic_cast<const CGDBFile&>(*back);
    ASSERT_EQ(to.GetWayPointCount(), from.GetWayPointCount());
    for (int32_t i = 0; i < from.GetWayPointCount(); ++i) {
        const CGDBChunkWayPoint& a = from.WayPointList().At(static_cast<size_t>(i));
        const CGDBChunkWayPoint& b = to.WayPointList().At(static_cast<size_t>(i));
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_NEAR(b.Latitude, a.Latitude, 12);  // six decimals of a degree
        EXPECT_NEAR(b.Longitude, a.Longitude, 12);
        // An absent height comes back as 0: GPX from GDB writes it so.
        EXPECT_EQ(b.Height, a.Height);
        if (a.HeightDefined) {
            EXPECT_EQ(b.HeightDefined, 1);
        }
        EXPECT_EQ(b.Icon, a.Icon);
        EXPECT_EQ(b.Display, a.Display);
    }
    ASSERT_EQ(to.GetTrackCount(), from.GetTrackCount());
    for (int32_t t = 0; t < from.GetTrackCount(); ++t) {
        const CGDBChunkTrack& a = from.TrackList().At(static_cast<size_t>(t));
        const CGDBChunkTrack& b = to.TrackList().At(static_cast<size_t>(t));
        EXPECT_EQ(b.Name, a.Name);
        ASSERT_EQ(b.PointCount(), a.PointCount());
        for (size_t i = 0; i < a.points.size(); ++i) {
            EXPECT_NEAR(b.points[i].Latitude, a.points[i].Latitude, 12);
            EXPECT_NEAR(b.points[i].Longitude, a.points[i].Longitude, 12);
            EXPECT_EQ(b.points[i].Height, a.points[i].Height);
            if (a.points[i].HeightDefined) {
                EXPECT_EQ(b.points[i].HeightDefined, 1);
            }
            // A point without a time comes back at the epoch: GPX from GDB writes one.
            if (a.points[i].TimeDefined) {
                EXPECT_EQ(b.points[i].Time, a.points[i].Time);
            }
        }
    }
}

}  // namespace
