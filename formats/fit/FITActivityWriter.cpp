/*
 * Turns one recorded track into the bytes of a FIT activity. The track's segments are first
 * flattened into one line of points, measured as a whole and given times, with the index where
 * each segment begins kept beside it. From that line come the point records, a lap for each
 * segment that kept a point, and then one session and one activity message built from the laps'
 * sums. These messages go to a sink of their own, because the file id that must stand before them
 * takes its serial number from their bytes. BuildActivityFile runs these steps and frames the
 * result, while TimedTrack and FirstTrack are two ways to pick the track to pass to it.
 */
#include "formats/fit/FITActivityWriter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ByteSink.h"
#include "core/DetailLosses.h"
#include "formats/fit/FITCourseLine.h"
#include "formats/fit/FITMessageWriter.h"
#include "formats/fit/FITProfile.h"
#include "formats/fit/FITProtocol.h"

namespace fit {
namespace {

// These values are written as the whole header byte of a data message. In FIT that works only
// below 16, since the higher bits of the byte mark definitions and other kinds of header.
enum Local : uint8_t { kLocalFileId, kLocalEvent, kLocalRecord, kLocalLap, kLocalSession, kLocalActivity };

// FIT data messages carry bare values without tags, so in these tables the order and sizes must
// match the writes exactly. Here 1 + 2 + 2 + 4 + 4 bytes answer the five values Write puts after
// the header byte.
constexpr FieldSpec kFileIdFields[] = {
    {kFileIdType, 1, kEnum},            {kFileIdManufacturer, 2, kUint16}, {kFileIdProduct, 2, kUint16},
    {kFileIdSerialNumber, 4, kUint32z}, {kFileIdTimeCreated, 4, kUint32},
};
constexpr FieldSpec kEventFields[] = {
    {kFieldTimestamp, 4, kUint32}, {kEventEvent, 1, kEnum}, {kEventType, 1, kEnum}, {kEventGroup, 1, kUint8},
};
// The totals a lap and a session share, in this order after their own leading fields.
constexpr FieldSpec kLapFields[] = {
    {kFieldTimestamp, 4, kUint32},        {kFieldMessageIndex, 2, kUint16},     {kLapEvent, 1, kEnum},
    {kLapEventType, 1, kEnum},            {kLapStartTime, 4, kUint32},          {kLapStartLatitude, 4, kSint32},
    {kLapStartLongitude, 4, kSint32},     {kLapEndLatitude, 4, kSint32},        {kLapEndLongitude, 4, kSint32},
    {kLapTotalElapsedTime, 4, kUint32},   {kLapTotalTimerTime, 4, kUint32},     {kLapTotalDistance, 4, kUint32},
    {kLapAverageSpeed, 2, kUint16},       {kLapMaximumSpeed, 2, kUint16},       {kLapAverageHeartRate, 1, kUint8},
    {kLapMaximumHeartRate, 1, kUint8},    {kLapAverageCadence, 1, kUint8},      {kLapMaximumCadence, 1, kUint8},
    {kLapAveragePower, 2, kUint16},       {kLapMaximumPower, 2, kUint16},       {kLapTotalAscent, 2, kUint16},
    {kLapTotalDescent, 2, kUint16},       {kLapTrigger, 1, kEnum},              {kLapSport, 1, kEnum},
};
// A session has no end position here, so its totals follow straight after the start longitude.
// From the elapsed time to the descent the order must stay that of kLapFields, as WriteTotals
// serves both.
constexpr FieldSpec kSessionFields[] = {
    {kFieldTimestamp, 4, kUint32},          {kFieldMessageIndex, 2, kUint16},       {kSessionEvent, 1, kEnum},
    {kSessionEventType, 1, kEnum},          {kSessionStartTime, 4, kUint32},        {kSessionStartLatitude, 4, kSint32},
    {kSessionStartLongitude, 4, kSint32},   {kSessionTotalElapsedTime, 4, kUint32}, {kSessionTotalTimerTime, 4, kUint32},
    {kSessionTotalDistance, 4, kUint32},    {kSessionAverageSpeed, 2, kUint16},     {kSessionMaximumSpeed, 2, kUint16},
    {kSessionAverageHeartRate, 1, kUint8},  {kSessionMaximumHeartRate, 1, kUint8},  {kSessionAverageCadence, 1, kUint8},
    {kSessionMaximumCadence, 1, kUint8},    {kSessionAveragePower, 2, kUint16},     {kSessionMaximumPower, 2, kUint16},
    {kSessionTotalAscent, 2, kUint16},      {kSessionTotalDescent, 2, kUint16},     {kSessionSport, 1, kEnum},
    {kSessionSubSport, 1, kEnum},           {kSessionFirstLapIndex, 2, kUint16},    {kSessionNumberOfLaps, 2, kUint16},
    {kSessionTrigger, 1, kEnum},
};
constexpr FieldSpec kActivityFields[] = {
    {kFieldTimestamp, 4, kUint32}, {kActivityTotalTimerTime, 4, kUint32}, {kActivityNumberOfSessions, 2, kUint16},
    {kActivityType, 1, kEnum},     {kActivityEvent, 1, kEnum},            {kActivityEventType, 1, kEnum},
};

// The sum, the largest and the count of a channel's values.
struct Channel {
    double sum = 0;
    // Means something only once count is above zero.
    double largest = 0;
    uint64_t count = 0;

    // A missing value leaves the count alone, so the average is taken over the points that have
    // one. The first value replaces the initial 0, or a channel of negative values would report 0
    // as its largest.
    void Add(std::optional<double> value) {
        if (!value) return;
        sum += *value;
        largest = count == 0 ? *value : std::max(largest, *value);
        ++count;
    }
    // Sums and counts are merged, not averages, so laps weigh by their number of values: 2 values
    // averaging 100 and 6 averaging 140 give 1040 / 8 = 130, not 120.
    void Add(const Channel& other) {
        if (other.count == 0) return;
        largest = count == 0 ? other.largest : std::max(largest, other.largest);
        sum += other.sum;
        count += other.count;
    }
    std::optional<double> Average() const { return count ? std::optional(sum / count) : std::nullopt; }
    std::optional<double> Largest() const { return count ? std::optional(largest) : std::nullopt; }
};

// What a lap and a session say of their points.
struct Totals {
    int64_t startMilliseconds = 0;
    int64_t endMilliseconds = 0;
    int64_t timerMilliseconds = 0;
    double distance = 0;
    double ascent = 0;
    double descent = 0;
    Channel speed, heartRate, cadence, power;

    // Laps must be added in order, because the end is simply replaced. The start is left alone and
    // has to be set beforehand. Timer times are summed, so pauses between laps count only as
    // elapsed time: laps from 0 to 600 s and from 900 to 1500 s give 1500 s elapsed and 1200 s on
    // the timer.
    void Add(const Totals& lap) {
        endMilliseconds = lap.endMilliseconds;
        timerMilliseconds += lap.timerMilliseconds;
        distance += lap.distance;
        ascent += lap.ascent;
        descent += lap.descent;
        speed.Add(lap.speed);
        heartRate.Add(lap.heartRate);
        cadence.Add(lap.cadence);
        power.Add(lap.power);
    }
};

template <typename T>
std::optional<double> AsDouble(std::optional<T> value) {
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

// A value in a field of its scale, or the field's "none" where it has none or it
// lies beyond the field.
uint32_t Raw(std::optional<double> value, double scale, uint32_t none) {
    if (!value) return none;
    // The value equal to none is excluded too, as it would read as missing: an average heart rate
    // of 254.6 at scale 1 rounds to 255 and becomes none. A NaN fails the first comparison and
    // ends there as well.
    double raw = std::round(*value * scale);
    return raw >= 0 && raw < none ? static_cast<uint32_t>(raw) : none;
}

// Stops one short of the largest 32-bit value, which FIT reads as no value. Negative spans become
// 0.
uint32_t Milliseconds(int64_t milliseconds) {
    return static_cast<uint32_t>(std::clamp<int64_t>(milliseconds, 0, UINT32_MAX - 1));
}

// Keeps references to the data and the notes, and its points refer back to the track's own, so all
// three must outlive it. Write may be called only when Empty is false, since it takes the first
// and last points unchecked.
class Activity {
public:
    Activity(const gps::Data& data, const gps::Track& track, CGPSFile& notes) : data_(data), notes_(notes) {
        TakeTrack(track);
    }

    bool Empty() const { return line_.empty(); }
    void Write(ByteSink& out);

private:
    void TakeTrack(const gps::Track& track) {
        for (const gps::TrackSegment& segment : track.segments) {
            size_t first = line_.size();
            for (const gps::TrackPoint& trackPoint : segment.points) {
                std::optional<CourseLinePoint> point =
                    LinePoint(trackPoint.latitude, trackPoint.longitude, trackPoint.Height());
                // A position that gives no line point is dropped, and its neighbours become
                // adjacent.
                if (!point) continue;
                point->time = trackPoint.Time();
                point->temperature = trackPoint.Temperature();
                point->source = &trackPoint;
                // One point with a distance of its own, in whichever segment, switches the whole
                // activity to the source's distances.
                sourceDistances_ = sourceDistances_ || trackPoint.Distance();
                line_.push_back(*point);
            }
            // A segment that added nothing gets no start, so a lap has at least one point:
            // segments with 3, 0 and 2 usable points give the starts 0 and 3, thus two laps.
            if (line_.size() > first) segmentStarts_.push_back(first);
            NoteTrackPointDetailsNotHeld(segment, notes_);
        }
        if (line_.empty()) return;
        MeasureLine(line_);
        // LapTotals and Write read the points' times without checking them, so none may be left
        // without a time after this.
        SettleTimes(line_, data_.facts.time, notes_);
        NoteLosses(track);
    }

    // An activity is one recorded track, and a track's name has no field in it.
    void NoteLosses(const gps::Track& written) {
        uint64_t tracks = 0, routes = 0;
        // The written track is told apart by its address, so it must be an element of data_.tracks
        // itself; a copy would make the original count as lost. Tracks without points lose nothing
        // and are not counted.
        for (const gps::Track& track : data_.tracks) tracks += &track != &written && track.PointCount() > 0;
        for (const gps::Route& route : data_.routes) routes += !route.points.empty();
        notes_.NoteLoss(LossKind::Tracks, tracks);
        notes_.NoteLoss(LossKind::Routes, routes);
        notes_.NoteLoss(LossKind::WayPoints, data_.waypoints.size());
        notes_.NoteLoss(LossKind::MapSets, data_.mapSets.size());
        if (written.colour) notes_.NoteLoss(LossKind::Colours, 1);
    }

    // With source distances in use, a point lacking one gives none instead of its measured
    // distance, because the two scales may differ and mixing them would make the distance jump.
    std::optional<double> DistanceOf(const CourseLinePoint& point) const {
        if (!sourceDistances_) return point.distance;
        return point.source ? point.source->Distance() : std::nullopt;
    }

    // Covers the points from first up to but not including end, and needs at least one.
    Totals LapTotals(size_t first, size_t end) const {
        Totals totals;
        totals.startMilliseconds = line_[first].time->milliseconds;
        totals.endMilliseconds = line_[end - 1].time->milliseconds;
        totals.timerMilliseconds = totals.endMilliseconds - totals.startMilliseconds;
        std::optional<double> firstDistance, lastDistance, lastHeight;
        for (size_t i = first; i < end; ++i) {
            const CourseLinePoint& point = line_[i];
            if (std::optional<double> distance = DistanceOf(point)) {
                if (!firstDistance) firstDistance = distance;
                lastDistance = distance;
            }
            // Each height is compared with the last known one in the same lap, so a gap is
            // bridged: 100, none, 104, 101 give an ascent of 4 and a descent of 3. The step
            // between two laps is not counted.
            if (point.height && lastHeight) {
                double rise = *point.height - *lastHeight;
                (rise > 0 ? totals.ascent : totals.descent) += std::abs(rise);
            }
            if (point.height) lastHeight = point.height;
            if (const gps::TrackPoint* source = point.source) {
                totals.speed.Add(source->Speed());
                totals.heartRate.Add(AsDouble(source->HeartRate()));
                totals.cadence.Add(source->Cadence());
                totals.power.Add(AsDouble(source->Power()));
            }
        }
        // Laps follow one another: a lap runs from where the one before ended.
        double from = first == 0 ? 0 : DistanceOf(line_[first - 1]).value_or(firstDistance.value_or(0));
        // With 1000 at the end of the lap before and 1600 at the end of this one, the lap is 600
        // long. If the distance started again and ends at 400, the smaller of the two is
        // subtracted and the lap gets 0.
        if (lastDistance) totals.distance = std::max(0.0, *lastDistance - std::min(from, *lastDistance));
        return totals;
    }

    // The average speed is the distance over the time moving; the fastest is the
    // device's own speeds' where the points have some.
    static void WriteTotals(ByteSink& out, const Totals& totals) {
        out.u32(Milliseconds(totals.endMilliseconds - totals.startMilliseconds));
        out.u32(Milliseconds(totals.timerMilliseconds)).u32(Centimetres(totals.distance));
        // The factor 1000 turns milliseconds into seconds: 3000 m in 600000 ms is 5 m/s. A lap of
        // a single point has no duration, and so no average.
        std::optional<double> averageSpeed =
            totals.timerMilliseconds > 0 ? std::optional(totals.distance * 1000.0 / totals.timerMilliseconds)
                                         : std::nullopt;
        out.u16(static_cast<uint16_t>(Raw(averageSpeed, kSpeedScale, UINT16_MAX)));
        out.u16(static_cast<uint16_t>(Raw(totals.speed.Largest(), kSpeedScale, UINT16_MAX)));
        out.u8(static_cast<uint8_t>(Raw(totals.heartRate.Average(), 1, UINT8_MAX)));
        out.u8(static_cast<uint8_t>(Raw(totals.heartRate.Largest(), 1, UINT8_MAX)));
        out.u8(static_cast<uint8_t>(Raw(totals.cadence.Average(), 1, UINT8_MAX)));
        out.u8(static_cast<uint8_t>(Raw(totals.cadence.Largest(), 1, UINT8_MAX)));
        out.u16(static_cast<uint16_t>(Raw(totals.power.Average(), 1, UINT16_MAX)));
        out.u16(static_cast<uint16_t>(Raw(totals.power.Largest(), 1, UINT16_MAX)));
        // Capped at 65534, because 65535 would read as no value. Without heights the sums stay 0
        // and are written as such.
        out.u16(static_cast<uint16_t>(std::min(std::round(totals.ascent), 65534.0)));
        out.u16(static_cast<uint16_t>(std::min(std::round(totals.descent), 65534.0)));
    }

    void Event(ByteSink& out, const CourseLinePoint& point, uint8_t type) const {
        out.u8(kLocalEvent).u32(*DateTimeOf(*point.time)).u8(kEventTimer).u8(type).u8(0);
    }

    const gps::Data& data_;
    CGPSFile& notes_;
    std::vector<CourseLinePoint> line_;
    // Indexes into line_, ascending; the first is 0 whenever the line has points.
    std::vector<size_t> segmentStarts_;
    // Also handed to the RecordWriter, so that records and lap totals rest on the same choice of
    // distance.
    bool sourceDistances_ = false;
};

void Activity::Write(ByteSink& out) {
    ByteSink records;
    RecordWriter recordWriter(line_, sourceDistances_);
    // A definition must come before the first data message that uses it. One of each is enough for
    // all laps, as the local numbers are not redefined.
    recordWriter.Define(records, kLocalRecord);
    WriteDefinition(records, kLocalEvent, kMesgEvent, kEventFields);
    WriteDefinition(records, kLocalLap, kMesgLap, kLapFields);
    Totals session;
    // Totals::Add does not touch the start, so without this the elapsed time would be counted from
    // 0.
    session.startMilliseconds = line_.front().time->milliseconds;
    for (size_t lap = 0; lap < segmentStarts_.size(); ++lap) {
        size_t first = segmentStarts_[lap];
        // A lap ends where the next begins, and the last one at the end of the line.
        size_t end = lap + 1 < segmentStarts_.size() ? segmentStarts_[lap + 1] : line_.size();
        bool last = lap + 1 == segmentStarts_.size();
        Event(records, line_[first], kEventTypeStart);
        for (size_t i = first; i < end; ++i) recordWriter.Write(records, kLocalRecord, line_[i]);
        // The stop carries the time of the lap's last point, so the gap up to the next start event
        // reads as a pause.
        Event(records, line_[end - 1], kEventTypeStopAll);
        Totals totals = LapTotals(first, end);
        session.Add(totals);
        // A lap is stamped with its end time; its start time follows as a field of its own.
        records.u8(kLocalLap).u32(*DateTimeOf(*line_[end - 1].time)).u16(static_cast<uint16_t>(lap));
        records.u8(kEventLap).u8(kEventTypeStop).u32(*DateTimeOf(*line_[first].time));
        records.i32(DegreesToSemicircles(line_[first].latitude)).i32(DegreesToSemicircles(line_[first].longitude));
        records.i32(DegreesToSemicircles(line_[end - 1].latitude)).i32(DegreesToSemicircles(line_[end - 1].longitude));
        WriteTotals(records, totals);
        records.u8(last ? kLapTriggerSessionEnd : kLapTriggerManual).u8(kSportGeneric);
    }
    recordWriter.NoteLosses(notes_);

    const CourseLinePoint& start = line_.front();
    const CourseLinePoint& end = line_.back();
    // Follows the loop because the session's totals are complete only after the last lap.
    WriteDefinition(records, kLocalSession, kMesgSession, kSessionFields);
    records.u8(kLocalSession).u32(*DateTimeOf(*end.time)).u16(0).u8(kEventSession).u8(kEventTypeStop);
    records.u32(*DateTimeOf(*start.time));
    records.i32(DegreesToSemicircles(start.latitude)).i32(DegreesToSemicircles(start.longitude));
    WriteTotals(records, session);
    // The laps are counted from index 0, and their number is capped below 65535, the value for
    // none.
    records.u8(kSportGeneric).u8(0).u16(0).u16(static_cast<uint16_t>(std::min<size_t>(segmentStarts_.size(), 65534)));
    records.u8(kSessionTriggerActivityEnd);

    WriteDefinition(records, kLocalActivity, kMesgActivity, kActivityFields);
    records.u8(kLocalActivity).u32(*DateTimeOf(*end.time)).u32(Milliseconds(session.timerMilliseconds)).u16(1);
    records.u8(kActivityTypeManual).u8(kEventActivity).u8(kEventTypeStop);

    // FIT wants the file id as the first message. Its creation time is that of the first point,
    // not the moment of writing.
    WriteDefinition(out, kLocalFileId, kMesgFileId, kFileIdFields);
    out.u8(kLocalFileId).u8(kFileTypeActivity).u16(kManufacturerDevelopment).u16(0);
    out.u32(SerialNumber({}, records.Bytes())).u32(*DateTimeOf(*start.time));
    out.raw(records.Bytes().data(), records.Bytes().size());
}

}  // namespace

// Gives the first track that has points and a time on all of them; a single point without one
// rules the track out. The pointer leads into data.tracks and lasts only as long as that vector is
// unchanged.
const gps::Track* TimedTrack(const gps::Data& data) {
    for (const gps::Track& track : data.tracks) {
        // Without this test a track with no points would pass as timed, since all_of holds for an
        // empty range.
        if (track.PointCount() == 0) continue;
        bool timed = std::all_of(track.segments.begin(), track.segments.end(), [](const gps::TrackSegment& segment) {
            return std::all_of(segment.points.begin(), segment.points.end(),
                               [](const gps::TrackPoint& point) { return point.Time().has_value(); });
        });
        if (timed) return &track;
    }
    return nullptr;
}

// Takes the first track with points whether or not they have times; null when there is none.
const gps::Track* FirstTrack(const gps::Data& data) {
    for (const gps::Track& track : data.tracks) {
        if (track.PointCount() > 0) return &track;
    }
    return nullptr;
}

// The track must be one of data.tracks, for the count of tracks left out. When none of its points
// is usable, the result is false and bytes is left as it was.
bool BuildActivityFile(const gps::Data& data, const gps::Track& track, CGPSFile& notes, std::vector<uint8_t>& bytes) {
    Activity activity(data, track, notes);
    if (activity.Empty()) return false;
    ByteSink records;
    activity.Write(records);
    return FrameFile(records.Bytes(), bytes);
}

}  // namespace fit
