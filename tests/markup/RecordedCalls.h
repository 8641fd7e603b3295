// Reading the lines a recording output device wrote: the operation name and the points of a
// "Polyline n: x,y ..." or "Polygon" line. Numbers are read in the C locale, as they are written.
#pragma once

#include "export/Export.h"

#include <QString>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<DPOINT> PointsOfCall(const std::string& call)
{
    std::vector<DPOINT> points;
    const auto colon = call.find(':');
    if (colon == std::string::npos)
        return points;
    std::istringstream in(call.substr(colon + 1));
    std::string pair;
    while (in >> pair) {
        const auto comma = pair.find(',');
        if (comma == std::string::npos)
            continue;
        points.push_back({QString::fromStdString(pair.substr(0, comma)).toDouble(),
                          QString::fromStdString(pair.substr(comma + 1)).toDouble()});
    }
    return points;
}

inline std::string Op(const std::string& call)
{
    return call.substr(0, call.find(' '));
}

inline std::vector<std::string> Ops(const std::vector<std::string>& calls)
{
    std::vector<std::string> ops;
    for (const std::string& call : calls)
        ops.push_back(Op(call));
    return ops;
}
