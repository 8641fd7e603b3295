// The class descriptor of an in-place editor of the options tree. A row names the class of its
// editor and of its buddy (up-down control or "..." button) by descriptor; the tree creates the
// window from it and tells the editor kinds apart by derivation, so a page may hand in a class
// of its own derived from one of the editors and be treated like its base.
#pragma once

class QWidget;

namespace qx::util {

struct CTreeOptionsClass {
    const char* m_lpszClassName;
    const CTreeOptionsClass* m_pBaseClass;
    QWidget* (*m_pfnCreateObject)();

    QWidget* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CTreeOptionsClass* base) const
    {
        for (const CTreeOptionsClass* c = this; c; c = c->m_pBaseClass)
            if (c == base)
                return true;
        return false;
    }
};

} // namespace qx::util

// Declares the descriptor of an editor class; QX_IMPLEMENT_TREEOPTIONS_CLASS defines it.
#define QX_DECLARE_TREEOPTIONS_CLASS() static const ::qx::util::CTreeOptionsClass Class

// clang-format off
#define QX_IMPLEMENT_TREEOPTIONS_CLASS(name, base)                                                     \
    const ::qx::util::CTreeOptionsClass name::Class{#name, base, []() -> QWidget* { return new name; }}
// clang-format on
