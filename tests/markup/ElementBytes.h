// An element's bytes as the files and the packed record hold them.
#pragma once

#include "markup/AnnotateElement.h"

#include <gtest/gtest.h>

#include <vector>

inline std::vector<BYTE> Packed(const CAnnotateElement& e)
{
    MarkupRecordPtr record;
    EXPECT_EQ(e.Pack(&record), S_OK);
    return record ? record->bytes : std::vector<BYTE>{};
}

// The entry of a binary markup file of that version.
inline std::vector<BYTE> Saved(CAnnotateElement& e, int version)
{
    std::vector<BYTE> bytes;
    qx::markup::CMarkupWriter w(bytes);
    e.Save(w, version);
    return bytes;
}

// The common part of a file entry without its optional parts.
inline std::size_t CommonSize(int version)
{
    return version >= 10 ? CAnnotateElement::kCommonSizeV10 : CAnnotateElement::kCommonSizeV4;
}
