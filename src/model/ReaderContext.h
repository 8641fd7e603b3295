// Base of every reader's context: the object a reader's Open entry makes and its Close entry
// destroys. Only the reader knows what it holds; every context keeps why its reading failed.
#pragma once

#include "model/ReadFailure.h"
#include "platform/Types.h"

#include <memory>
#include <new>

class CZuvezed;

namespace qx::model {

class CReaderContext {
public:
    virtual ~CReaderContext() = default;

    // Keeps the first failure of a reading: what fails after it is mostly its consequence.
    void Fail(ReadFailure cause, const QString& text)
    {
        if (!m_failure.Failed() && cause != ReadFailure::None)
            m_failure = {cause, text};
    }
    void Fail(const READFAILURE& failure) { Fail(failure.cause, failure.text); }
    const READFAILURE& Failure() const { return m_failure; }

private:
    READFAILURE m_failure;
};
using ReaderContextPtr = std::unique_ptr<CReaderContext>;

// The Open entry of a reader whose context is made from the model alone: E_INVALIDARG for a
// null model (nothing made), E_OUTOFMEMORY when the context cannot be had.
template <class Context> HRESULT OpenReaderContext(ReaderContextPtr& context, CZuvezed* model)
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
