// A markup element kind for the tests: a line-like kind whose class part is its two end points
// (four doubles, 32 bytes), written after the common part in files and records.
#pragma once

#include "markup/AnnotateElement.h"

// A concrete CAnnotateElement for tests of the common element code. Save and Load leave the common
// part to the base class and then move the four tail values in array order, and Pack places the
// same values behind the common bytes of a packed record, so the three must agree on order and
// size. The setters write the base class's fields directly, with no further effect.
class TestElement : public CAnnotateElement {
public:
    // Four doubles of eight bytes; it must grow with tail, or Pack would reserve too little.
    static constexpr std::size_t kTailSize = 32;

    explicit TestElement(int type = qx::markup::kLine, double left = 0, double bottom = 0, double right = 100,
                         double top = 100)
    {
        SetKind(type);
        m_dX = m_dLeft = left;
        m_dY = m_dBottom = bottom;
        m_dRight = right;
        m_dTop = top;
        m_crFillColor = 0;
    }

    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override
    {
        SaveCommon(file, version);
        for (double d : tail)
            file.WriteDouble(d);
        return S_OK;
    }
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override
    {
        LoadCommon(file, version);
        for (double& d : tail)
            d = file.ReadDouble();
        return S_OK;
    }
    HRESULT Pack(MarkupRecordPtr* record) const override
    {
        *record = NewRecord(kTailSize);
        if (!*record)
            return E_OUTOFMEMORY;
        // Fills the common bytes of the record allocated above, so the allocation has to come
        // first.
        CAnnotateElement::Pack(record);
        // Starts behind the common part, which would otherwise be overwritten.
        qx::markup::CMarkupWriter w((*record)->bytes, MARKUPELEMENTRECORD::kCommonSize);
        for (double d : tail)
            w.WriteDouble(d);
        return S_OK;
    }

    // The tests reach the fields that only the editing and file code set.
    void SetHyperlink(const char16_t* text, std::uint32_t kind)
    {
        qx::markup::StoreField(m_szHyperlink, text);
        // Clears the old link bits first, so two kinds never mix.
        m_dwFlags = (m_dwFlags & ~qx::markup::kFlagLinkMask) | kind;
    }
    void SetDescription(const char16_t* text)
    {
        qx::markup::StoreField(m_szDescription, text);
        m_dwFlags |= qx::markup::kFlagDescription;
    }
    void SetModifier(const char16_t* text) { qx::markup::StoreField(m_szModifier, text); }
    void SetModified(const SYSTEMTIME& t) { m_stModified = t; }
    void SetState(int state) { m_nState = state; }
    void SetFillColor(COLORREF c) { m_crFillColor = c; }
    void SetLineStyle(int s) { m_nLineStyle = s; }
    void SetFillStyle(int s) { m_nFillStyle = s; }
    void SetPage(int p) { m_nPage = p; }
    void SetLayerIndex(int l) { m_nLayer = l; }
    void ClearNew() { m_bNew = FALSE; }
    void SetTypeName(const char16_t* name) { qx::markup::StoreField(m_szTypeName, name); }
    int FillStyle() const { return m_nFillStyle; }
    int LineStyle() const { return m_nLineStyle; }
    COLORREF FillColor() const { return m_crFillColor; }

    // Distinct values, so a swapped or lost one shows up.
    double tail[4] = {1.5, 2.5, 3.5, 4.5};
};
