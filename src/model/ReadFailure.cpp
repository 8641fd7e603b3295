/*
 * Turns a refused read into one line of text: the fixed name of its cause, then the failure's own
 * text when it has one.
 */
#include "model/ReadFailure.h"

namespace qx::model {

const char* ReadFailureName(ReadFailure cause)
{
    switch (cause) {
    case ReadFailure::None:
        return "";
    case ReadFailure::Truncated:
        return "truncated";
    case ReadFailure::Unsupported:
        return "unsupported";
    case ReadFailure::OverBound:
        return "over a bound";
    case ReadFailure::OutOfMemory:
        return "out of memory";
    case ReadFailure::Budget:
        return "over the memory budget";
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // about an unnamed cause.
    return "";
}

QString DescribeReadFailure(const READFAILURE& failure)
{
    if (!failure.Failed())
        return {};
    QString s = QString::fromLatin1(ReadFailureName(failure.cause));
    if (!failure.text.isEmpty())
        s += QStringLiteral(": ") + failure.text;
    return s;
}

} // namespace qx::model
