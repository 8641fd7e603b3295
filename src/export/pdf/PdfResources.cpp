/*
 * Builds the metadata packet and the sRGB colour profile for a PDF file in memory, reading nothing
 * from disk. The packet is a fixed XML text whose placeholders, set between triple dollar signs,
 * are replaced with the dates, title, identifiers and part number. The profile is put together as
 * big-endian bytes: the tag data comes first, because the header and tag table need its sizes and
 * offsets, and the three are then joined. The profile and its compressed form are made at first
 * use and kept for the life of the program, while the packet is made anew at each call.
 */
#include "export/pdf/PdfResources.h"

#include "platform/Format.h"
#include "platform/ProgramVersion.h"

#include <cmath>
#include <cstring>
#include <zlib.h>

namespace qx::exporter {

namespace {

// The packet with its placeholders; each "\n" becomes CR LF.
// clang-format off
constexpr const char* kXmpTemplate =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Oltrane Systemworks PDFWriter XMP, 2011/09\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
    "   <xmp:CreateDate>$$$createdate$$$</xmp:CreateDate>\n"
    "   <xmp:ModifyDate>$$$modifydate$$$</xmp:ModifyDate>\n"
    "   <xmp:MetadataDate>$$$metadate$$$</xmp:MetadataDate>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
    "   <pdf:Producer>$$$producer$$$</pdf:Producer>\n"
    "   <pdf:Keywords></pdf:Keywords>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">\n"
    "   <photoshop:AuthorsPosition></photoshop:AuthorsPosition>\n"
    "   <photoshop:CaptionWriter></photoshop:CaptionWriter>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "   <dc:format>application/pdf</dc:format>\n"
    "   <dc:title>\n"
    "    <rdf:Alt>\n"
    "     <rdf:li xml:lang=\"x-default\">$$$title$$$</rdf:li>\n"
    "    </rdf:Alt>\n"
    "   </dc:title>\n"
    "   <dc:creator>\n"
    "    <rdf:Seq>\n"
    "     <rdf:li></rdf:li>\n"
    "    </rdf:Seq>\n"
    "   </dc:creator>\n"
    "   <dc:description>\n"
    "    <rdf:Alt>\n"
    "     <rdf:li xml:lang=\"x-default\"></rdf:li>\n"
    "    </rdf:Alt>\n"
    "   </dc:description>\n"
    "   <dc:subject>\n"
    "    <rdf:Bag>\n"
    "     <rdf:li></rdf:li>\n"
    "    </rdf:Bag>\n"
    "   </dc:subject>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
    "   <xmpMM:DocumentID>$$$docid$$$</xmpMM:DocumentID>\n"
    "   <xmpMM:InstanceID>$$$instanceid$$$</xmpMM:InstanceID>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
    "   <pdfaid:part>$$$partid$$$</pdfaid:part>\n"
    "   <pdfaid:conformance>B</pdfaid:conformance>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
    "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
    "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
    "   <pdfaExtension:schemas>\n"
    "    <rdf:Bag>\n"
    "     <rdf:li rdf:parseType=\"Resource\">\n"
    "      <pdfaSchema:namespaceURI>http://ns.adobe.com/pdf/1.3/</pdfaSchema:namespaceURI>\n"
    "      <pdfaSchema:prefix>pdf</pdfaSchema:prefix>\n"
    "      <pdfaSchema:schema>Adobe PDF Schema</pdfaSchema:schema>\n"
    "      <pdfaSchema:property>\n"
    "       <rdf:Seq>\n"
    "        <rdf:li rdf:parseType=\"Resource\">\n"
    "         <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "         <pdfaProperty:description>Trapping information</pdfaProperty:description>\n"
    "         <pdfaProperty:name>Trapped</pdfaProperty:name>\n"
    "         <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "        </rdf:li>\n"
    "       </rdf:Seq>\n"
    "      </pdfaSchema:property>\n"
    "     </rdf:li>\n"
    "     <rdf:li rdf:parseType=\"Resource\">\n"
    "      <pdfaSchema:namespaceURI>http://ns.adobe.com/xap/1.0/mm/</pdfaSchema:namespaceURI>\n"
    "      <pdfaSchema:prefix>xmpMM</pdfaSchema:prefix>\n"
    "      <pdfaSchema:schema>XMP Media Management Schema</pdfaSchema:schema>\n"
    "      <pdfaSchema:property>\n"
    "       <rdf:Seq>\n"
    "        <rdf:li rdf:parseType=\"Resource\">\n"
    "         <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "         <pdfaProperty:description>UUID based identifier for specific incarnation of a document</pdfaProperty:description>\n"
    "         <pdfaProperty:name>InstanceID</pdfaProperty:name>\n"
    "         <pdfaProperty:valueType>URI</pdfaProperty:valueType>\n"
    "        </rdf:li>\n"
    "       </rdf:Seq>\n"
    "      </pdfaSchema:property>\n"
    "     </rdf:li>\n"
    "     <rdf:li rdf:parseType=\"Resource\">\n"
    "      <pdfaSchema:namespaceURI>http://www.aiim.org/pdfa/ns/id/</pdfaSchema:namespaceURI>\n"
    "      <pdfaSchema:prefix>pdfaid</pdfaSchema:prefix>\n"
    "      <pdfaSchema:schema>PDF/A ID Schema</pdfaSchema:schema>\n"
    "      <pdfaSchema:property>\n"
    "       <rdf:Seq>\n"
    "        <rdf:li rdf:parseType=\"Resource\">\n"
    "         <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "         <pdfaProperty:description>Part of PDF/A standard</pdfaProperty:description>\n"
    "         <pdfaProperty:name>part</pdfaProperty:name>\n"
    "         <pdfaProperty:valueType>Integer</pdfaProperty:valueType>\n"
    "        </rdf:li>\n"
    "        <rdf:li rdf:parseType=\"Resource\">\n"
    "         <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "         <pdfaProperty:description>Amendment of PDF/A standard</pdfaProperty:description>\n"
    "         <pdfaProperty:name>amd</pdfaProperty:name>\n"
    "         <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "        </rdf:li>\n"
    "        <rdf:li rdf:parseType=\"Resource\">\n"
    "         <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "         <pdfaProperty:description>Conformance level of PDF/A standard</pdfaProperty:description>\n"
    "         <pdfaProperty:name>conformance</pdfaProperty:name>\n"
    "         <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "        </rdf:li>\n"
    "       </rdf:Seq>\n"
    "      </pdfaSchema:property>\n"
    "     </rdf:li>\n"
    "    </rdf:Bag>\n"
    "   </pdfaExtension:schemas>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";
// clang-format on

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // The search resumes behind the inserted text, so a replacement that contains the search
    // string, as CR LF contains LF, is not found again and the loop ends. The search string must
    // not be empty, since an empty one matches at any position.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Qt's escaping covers the angle brackets, the ampersand and the double quote but not the
// apostrophe. That is replaced afterwards, so the ampersand of its entity is not escaped a second
// time: A&B's becomes A&amp;B&apos;s. The result is UTF-8, as the packet requires.
std::string XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")).toStdString();
}

// ---- the sRGB profile ----------------------------------------------------------------------

void Put32(std::vector<BYTE>& b, std::uint32_t v)
{
    // Highest byte first, because ICC profiles are big-endian whatever the machine: 0x02100000
    // goes out as 02 10 00 00.
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(BYTE(v >> s));
}

void Put16(std::vector<BYTE>& b, std::uint16_t v)
{
    b.push_back(BYTE(v >> 8));
    b.push_back(BYTE(v));
}

// Reads exactly four bytes and no terminator, so shorter signatures must be padded with spaces, as
// in "RGB ".
void PutSig(std::vector<BYTE>& b, const char* sig)
{
    b.insert(b.end(), sig, sig + 4);
}

// Signed 16.16 fixed point, the number format of ICC profiles: 0.9642 * 65536 rounds to 63190,
// written as 00 00 F6 D6. Going through the signed type keeps a negative value in two's
// complement.
void PutFixed(std::vector<BYTE>& b, double v)
{
    Put32(b, std::uint32_t(std::int32_t(std::lround(v * 65536.0))));
}

// Pads to a multiple of four counted from the start of the vector, so the vector itself has to
// start on such a boundary in the finished profile.
void Align4(std::vector<BYTE>& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

std::vector<BYTE> BuildSrgbProfile()
{
    // The data is held unpadded and starts with its own type signature, so its size is the one the
    // tag table has to state.
    struct Tag {
        const char* sig;
        std::vector<BYTE> data;
    };
    // A 20-byte XYZ element: signature, four reserved zero bytes and three fixed-point numbers.
    const auto xyz = [](double x, double y, double z) {
        std::vector<BYTE> d;
        PutSig(d, "XYZ ");
        Put32(d, 0);
        PutFixed(d, x);
        PutFixed(d, y);
        PutFixed(d, z);
        return d;
    };
    std::vector<BYTE> desc;
    {
        const char text[] = "sRGB IEC61966-2.1";
        PutSig(desc, "desc");
        Put32(desc, 0);
        // The length counts the terminating zero, which sizeof includes and the insert below
        // copies: 18 for these 17 characters.
        Put32(desc, sizeof text);
        desc.insert(desc.end(), text, text + sizeof text);
        Put32(desc, 0);    // Unicode language
        Put32(desc, 0);    // Unicode count
        Put16(desc, 0);    // ScriptCode code
        desc.push_back(0); // ScriptCode count
        // This field has a fixed width in the version 2 description type and must be there even
        // with a count of 0; a shorter one would make the element malformed. The whole element
        // comes to 108 bytes.
        desc.insert(desc.end(), 67, 0);
    }
    std::vector<BYTE> cprt;
    {
        const char text[] = "No copyright, use freely";
        PutSig(cprt, "text");
        Put32(cprt, 0);
        cprt.insert(cprt.end(), text, text + sizeof text);
    }
    std::vector<BYTE> trc;
    {
        // The curve maps evenly spaced device values to linear light, with the first entry at 0
        // and the last at 1. Dividing by kEntries - 1 is what makes the last one reach 65535.
        constexpr int kEntries = 1024;
        PutSig(trc, "curv");
        Put32(trc, 0);
        Put32(trc, kEntries);
        for (int i = 0; i < kEntries; ++i) {
            const double v = double(i) / (kEntries - 1);
            // The sRGB curve is a straight line near black and a power function above it. Entry 41
            // (v about 0.0401) is the last on the line and gives 203; entry 42 is the first on the
            // power part.
            const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            Put16(trc, std::uint16_t(std::lround(lin * 65535.0)));
        }
    }
    // The order here is the order of both the tag table and the data. The colorant columns are
    // relative to the white point: their Y values, 0.2225045, 0.7168786 and 0.0606169, add up to
    // its 1.0.
    const Tag tags[] = {
        {"desc", desc},
        {"cprt", cprt},
        {"wtpt", xyz(0.9642, 1.0, 0.8249)},
        {"rXYZ", xyz(0.4360747, 0.2225045, 0.0139322)},
        {"gXYZ", xyz(0.3850649, 0.7168786, 0.0971045)},
        {"bXYZ", xyz(0.1430804, 0.0606169, 0.7141733)},
        {"rTRC", trc},
        {"gTRC", trc},
        {"bTRC", trc},
    };
    constexpr std::uint32_t kTagCount = sizeof tags / sizeof tags[0];

    std::vector<BYTE> body;
    std::uint32_t offsets[kTagCount] = {};
    // The data begins behind the 128-byte header, the 4-byte tag count and 12 bytes per tag: 128 +
    // 4 + 12 * 9 = 240. As this is a multiple of four, aligning the body alone also aligns the
    // offsets in the file.
    std::uint32_t at = 128 + 4 + 12 * kTagCount;
    for (std::uint32_t i = 0; i < kTagCount; ++i) {
        // Taken before the data is appended. The first element lies at 240 and the second at 240 +
        // 108 = 348; that one has 33 bytes, padded to 36, so the third starts at 384.
        offsets[i] = at + std::uint32_t(body.size());
        body.insert(body.end(), tags[i].data.begin(), tags[i].data.end());
        Align4(body);
    }
    const std::uint32_t size = at + std::uint32_t(body.size());

    std::vector<BYTE> p;
    // The header has no field names or offsets, so the order and width of these writes are its
    // layout; leaving one out would shift all that follow.
    Put32(p, size);
    Put32(p, 0);          // preferred CMM
    Put32(p, 0x02100000); // version 2.1
    PutSig(p, "mntr");
    PutSig(p, "RGB ");
    PutSig(p, "XYZ ");
    // Six 16-bit numbers, 12 bytes. The creation date is constant, so the profile does not depend
    // on when it is built.
    for (const std::uint16_t v : {2011, 9, 1, 0, 0, 0})
        Put16(p, v);
    PutSig(p, "acsp");
    Put32(p, 0); // platform
    Put32(p, 0); // flags
    Put32(p, 0); // manufacturer
    Put32(p, 0); // model
    Put32(p, 0); // attributes
    Put32(p, 0);
    Put32(p, 0);         // perceptual intent
    PutFixed(p, 0.9642); // the connection space's illuminant, D50
    PutFixed(p, 1.0);
    PutFixed(p, 0.8249);
    Put32(p, 0); // creator
    // 84 bytes are written so far; the reserved rest of the header is zero, and the tag count must
    // start at byte 128.
    p.resize(128, 0);
    Put32(p, kTagCount);
    for (std::uint32_t i = 0; i < kTagCount; ++i) {
        PutSig(p, tags[i].sig);
        Put32(p, offsets[i]);
        Put32(p, std::uint32_t(tags[i].data.size()));
    }
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

} // namespace

// Uses the identifier's 16 bytes in RFC 4122 order, the same as PdfIdString, so one identifier
// gives the same digits in the metadata and the trailer.
std::string PdfXmpUuid(const QUuid& id)
{
    const QByteArray r = id.toRfc4122();
    // The cast to BYTE comes first because char may be signed: 0xE5 would otherwise widen to
    // FFFFFFE5 and print as eight digits.
    const auto b = [&r](int i) { return unsigned(BYTE(r[i])); };
    return qx::CFormat("uuid:%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b(0),
                       b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11), b(12), b(13),
                       b(14), b(15));
}

std::string PdfIdString(const QUuid& id)
{
    return id.toRfc4122().toHex().toUpper().toStdString();
}

// The time must already be in UTC, since its fields are printed as they are with a fixed +00:00
// offset. Any part other than 1 is written as 2.
std::string PdfXmpPacket(int part, const QDateTime& utc, const QString& title, const QUuid& documentId,
                         const QUuid& instanceId)
{
    std::string text = kXmpTemplate;
    // Done before any value is filled in, so this changes the template's own line ends and leaves
    // the inserted text alone.
    ReplaceAll(text, "\n", "\r\n");
    const QDate d = utc.date();
    const QTime t = utc.time();
    const std::string date = qx::CFormat("%04d-%02d-%02dT%02d:%02d:%02d+00:00", d.year(), d.month(), d.day(),
                                         t.hour(), t.minute(), t.second());
    ReplaceAll(text, "$$$producer$$$", std::string(qx::kProgramName) + ' ' + qx::kProgramVersion);
    ReplaceAll(text, "$$$createdate$$$", date);
    ReplaceAll(text, "$$$modifydate$$$", date);
    ReplaceAll(text, "$$$metadate$$$", date);
    ReplaceAll(text, "$$$title$$$", XmlEscaped(title));
    ReplaceAll(text, "$$$docid$$$", PdfXmpUuid(documentId));
    ReplaceAll(text, "$$$instanceid$$$", PdfXmpUuid(instanceId));
    ReplaceAll(text, "$$$partid$$$", part == 1 ? "1" : "2");
    return text;
}

const std::vector<BYTE>& SrgbIccProfile()
{
    // Initialised once even when several threads call at the same time; the returned reference
    // stays valid for later calls.
    static const std::vector<BYTE> profile = BuildSrgbProfile();
    return profile;
}

// Gives an empty vector if zlib fails, and that result is kept like a good one, so callers have to
// check for it.
const std::vector<BYTE>& DeflatedSrgbIccProfile()
{
    static const std::vector<BYTE> deflated = [] {
        const std::vector<BYTE>& raw = SrgbIccProfile();
        // The worst-case size goes in as the room available, and compress2 replaces it with the
        // length actually written; the resize below then cuts off the unused tail.
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<BYTE> out(size);
        if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
            return std::vector<BYTE>();
        out.resize(size);
        return out;
    }();
    return deflated;
}

} // namespace qx::exporter
