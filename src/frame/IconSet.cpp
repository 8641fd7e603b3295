#include "frame/IconSet.h"

namespace qx::frame {

// No image set is installed yet: callers draw their own stand-ins for null icons.
QIcon CommandIcon(unsigned /*commandId*/)
{
    return {};
}

QIcon StripIcon(int /*stripId*/, int /*index*/)
{
    return {};
}

} // namespace qx::frame
