// Base of every reader's context: the object a reader's Open entry makes and its Close entry
// destroys. Only the reader knows what it holds.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <new>

class CZuvezed;

namespace qx::model {

class CReaderContext {
public:
    virtual ~CReaderContext() = default;
};
using ReaderContextPtr = std::unique_ptr<CReaderContext>;

// The Open entry of a reader whose context is made from the model alone: E_INVALIDARG for a
// null model (nothing made), E_OUTOFMEMORY when the context cannot be had.
template <class Context>
HRESULT OpenReaderContext(ReaderContextPtr& context, CZuvezed* model)
{
    if (!model)
        return E_INVALIDARG;
    try {
        context = std::make_unique<Context>(model);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The Close entry every reader shares: E_INVALIDARG for a null context.
inline HRESULT CloseReaderContext(ReaderContextPtr& context)
{
    if (!context)
        return E_INVALIDARG;
    context.reset();
    return S_OK;
}

} // namespace qx::model
