// Short reads of a markup's elements for the tests.
#pragma once

#include "markup/Annotate.h"

inline CAnnotateElement* At(const CAnnotate& markup, int index)
{
    CAnnotateElement* e = nullptr;
    markup.GetElementAt(index, &e);
    return e;
}

inline int Count(const CAnnotate& markup)
{
    int n = 0;
    markup.GetElementCount(&n);
    return n;
}
