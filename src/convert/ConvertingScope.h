// The caller's progress display for the length of one conversion: the request's converting
// callback hears true at the start and false on every way out.
#pragma once

#include "convert/ConversionRequest.h"

namespace qx::convert {

class ConvertingScope {
public:
    explicit ConvertingScope(const CONVERSIONREQUEST& request) : m_converting(request.converting)
    {
        if (m_converting)
            m_converting(true);
    }
    ~ConvertingScope()
    {
        if (m_converting)
            m_converting(false);
    }
    ConvertingScope(const ConvertingScope&) = delete;
    ConvertingScope& operator=(const ConvertingScope&) = delete;

private:
    const std::function<void(bool)>& m_converting;
};

} // namespace qx::convert
