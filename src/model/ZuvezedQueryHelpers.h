// Reading the point lists and label texts out of records for the viewing queries. The record has
// been measured by RecordLength, so the counts it holds fit in its block.
#pragma once

#include "model/RecordFormat.h"

#include <QString>

#include <span>

namespace qx::model {

static_assert(sizeof(POINT) == 2 * sizeof(std::int32_t), "record points are pairs of words");

// The points of a polyline, polygon or poly-polygon record (all polygons in order as one list);
// empty for other records.
inline std::span<const POINT> RecordPoints(const std::int32_t* r)
{
    switch (RecordOp(r[0])) {
    case REC_POLYLINE:
    case REC_POLYGON:
        return {reinterpret_cast<const POINT*>(r + 7), static_cast<std::size_t>(r[2])};
    case REC_POLYPOLYGON:
        return {reinterpret_cast<const POINT*>(r + 8 + r[2]), static_cast<std::size_t>(r[3])};
    default:
        return {};
    }
}

// The label of a begin-text record: its 8-bit (Windows-1252) text, trimmed of white space at both
// ends.
QString TextOfRecord(const std::int32_t* r);

} // namespace qx::model
