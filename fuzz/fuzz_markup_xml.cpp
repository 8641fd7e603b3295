// XML markup from outside (a file, or the text of a DDE command): the text is read into a
// markup, which is then written back as XML and read once more. The same bytes also go through
// the plain parser with its default options (the backslash escaping) and are written back.
#include "markup/Annotate.h"
#include "markup/XmlNode.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    CAnnotate markup;
    if (FAILED(markup.LoadXml(text)))
        return 0;
    QString entries;
    int count = 0;
    markup.GetElementCount(&count);
    for (int i = 0; i < count; ++i) {
        CAnnotateElement* e = nullptr;
        markup.GetElementAt(i, &e);
        markup.FormatElementXml(e, &entries, 40.0);
    }
    CAnnotate again;
    again.LoadXml(u"<r><Header><Application/><Unit>mm</Unit></Header><Elements>"_qs + entries +
                  u"</Elements></r>"_qs);

    XMLPARSEINFO options;
    CXmlDocument doc;
    if (doc.Load(text, &options)) {
        XMLWRITEOPTIONS write;
        doc.GetXml(write);
        doc.GetText(write);
    }
    return 0;
}
