// What the course and activity writers share: definitions, texts and distances in
// their field forms, the record messages of a line with the channels its points
// carry, and the framing of the records as a whole file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ByteSink.h"
#include "formats/fit/FITCourseLine.h"

class CGPSFile;

namespace fit {

struct FieldSpec {
    uint8_t number;
    uint8_t size;
    uint8_t baseType;
};

void WriteDefinition(ByteSink& out, uint8_t local, uint16_t globalNumber, std::span<const FieldSpec> fields);
// text in a string field of fieldSize bytes, cut or padded with zeros.
void WriteText(ByteSink& out, const std::string& text, size_t fieldSize);
// A distance field's value; a distance beyond the field's reach is its largest value.
uint32_t Centimetres(double metres);
// A number that tells one file from another to a device that keeps files by their
// file_id: FNV-1a over a name and the records.
uint32_t SerialNumber(const std::string& name, std::span<const uint8_t> records);
// The file of records: the 14-byte header, the records, the CRC. False for records
// beyond what the header counts.
[[nodiscard]] bool FrameFile(std::span<const uint8_t> records, std::vector<uint8_t>& bytes);

// The record messages of a line: a field for each value any of its points has
// (temperature, and the source track point's heart rate, cadence, power and speed),
// beside time, position, distance and altitude, which every record has.
class RecordWriter {
public:
    // sourceDistances: each record's distance is its track point's own (absent where
    // it has none), as a device recorded it; else the distance along the line.
    RecordWriter(const std::vector<CourseLinePoint>& line, bool sourceDistances);

    void Define(ByteSink& out, uint8_t local) const;
    void Write(ByteSink& out, uint8_t local, const CourseLinePoint& point);
    // What the records could not hold: values beyond their fields' reach, and the
    // track points' headings and depths, which records here do not keep.
    void NoteLosses(CGPSFile& notes) const;

private:
    std::vector<FieldSpec> fields_;
    bool sourceDistances_;
    bool temperatures_ = false;
    bool heartRates_ = false;
    bool cadences_ = false;
    bool powers_ = false;
    bool speeds_ = false;
    uint64_t heightsLost_ = 0;
    uint64_t temperaturesLost_ = 0;
    uint64_t heartRatesLost_ = 0;
    uint64_t cadencesLost_ = 0;
    uint64_t headingsLost_ = 0;
    uint64_t depthsLost_ = 0;
};

}  // namespace fit
