// Base of every reader's context: the object a reader's Open entry makes and its Close entry
// destroys. Only the reader knows what it holds.
#pragma once

#include <memory>

namespace qx::model {

class CReaderContext {
public:
    virtual ~CReaderContext() = default;
};
using ReaderContextPtr = std::unique_ptr<CReaderContext>;

} // namespace qx::model
