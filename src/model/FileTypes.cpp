/*
 * Answers queries about a file type by looking up its code in the shared table, whose order is
 * checked at compile time.
 */
#include "model/FileTypes.h"

namespace qx::model {

static_assert(
    [] {
        for (int i = 0; i < kFileTypeCount; ++i)
            if (kFileTypes[i].type != i + 1)
                return false;
        return true;
    }(),
    "the type table is indexed by type code - 1");

const FILETYPEINFO* GetFileTypeInfo(int type)
{
    return type >= 1 && type <= kFileTypeCount ? &kFileTypes[type - 1] : nullptr;
}

QString GetFileTypeFormatName(int type)
{
    const FILETYPEINFO* info = GetFileTypeInfo(type);
    return info ? QString::fromLatin1(info->formatName) : QString();
}

bool IsVectorFileType(int type)
{
    const FILETYPEINFO* info = GetFileTypeInfo(type);
    return info && info->vector;
}

bool IsRasterFileType(int type)
{
    // Anything not vector counts as raster, including codes outside the table such as 0.
    return !IsVectorFileType(type);
}

} // namespace qx::model
