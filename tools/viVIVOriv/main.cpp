// The PDF signer: signs the PDF named in a parameter file with the certificate and private key of
// a PKCS#12 file and writes the signed copy to the output named there.
//
//   viVIVOriv <parameter file>
//
// The parameter file (see SignParameters.h) is the only argument, so that the certificate's
// password never shows in the process list. The signature is a detached CMS over the whole file
// (SHA-256) in a signature field on the first page, visible in a 2 x 1 inch box or invisible.
//
// Exit status: 0 written; 1 wrong arguments or a bad parameter file; 2 no certificate, an
// unreadable certificate file or a wrong password; 3 an unreadable PDF (or one this signer cannot
// sign: encrypted or already signed); 4 the signed file could not be made or written. Whatever the
// status, the reason is one line on standard error, and no half-written file bears the output's
// name.
#include "SignParameters.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using qx::sign::SignParameters;

enum ExitCode : int {
    kWritten = 0,
    kBadParameters = 1,
    kBadCertificate = 2,
    kBadPdf = 3,
    kNotWritten = 4,
};

// A failure with its exit status and the one line that says why.
struct Failure {
    int code;
    std::string reason;
};

// Room for the DER signature in /Contents: a certificate chain of several certificates fits.
constexpr std::size_t kContentsBytes = 16384;
// The visible box: 2 x 1 inch, a quarter inch from the page's edges.
constexpr double kBoxWidth = 144;
constexpr double kBoxHeight = 72;
constexpr double kBoxMargin = 18;
// Courier: every glyph is 0.6 em wide, so a line's width is known without font metrics.
constexpr double kCourierAdvance = 0.6;
// Images larger than this (in megabytes of decoded pixels) are refused rather than decoded.
constexpr int kImageAllocationLimitMb = 256;

template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

void FreeChain(STACK_OF(X509) * chain)
{
    sk_X509_pop_free(chain, X509_free);
}
using ChainPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeChain>>;

std::string OpenSslReason()
{
    const unsigned long e = ERR_peek_last_error();
    if (e == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

// ---- certificate ---------------------------------------------------------------------------

struct Signer {
    KeyPtr key;
    CertPtr certificate;
    ChainPtr chain;
    std::string commonName; // UTF-8
};

std::string CommonName(X509* certificate)
{
    X509_NAME* subject = X509_get_subject_name(certificate);
    const int at = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
    if (at < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (n < 0)
        return {};
    std::string name(reinterpret_cast<char*>(utf8), std::size_t(n));
    OPENSSL_free(utf8);
    return name;
}

bool LoadSigner(const SignParameters& p, Signer& signer, Failure& failure)
{
    failure.code = kBadCertificate;
    // No certificate store here: a signature needs a certificate file.
    if (p.certificate.empty()) {
        failure.reason = "no certificate file given (the certificate store is not available)";
        return false;
    }
    BioPtr file(BIO_new_file(p.certificate.c_str(), "rb"));
    if (!file) {
        failure.reason = "cannot open the certificate file " + p.certificate;
        return false;
    }
    Pkcs12Ptr p12(d2i_PKCS12_bio(file.get(), nullptr));
    if (!p12) {
        failure.reason = "the certificate file is not a PKCS#12 file";
        return false;
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    // An empty password may also mean "no password" to the program that made the file.
    bool parsed = PKCS12_parse(p12.get(), p.password.c_str(), &key, &certificate, &chain) == 1;
    if (!parsed && p.password.empty())
        parsed = PKCS12_parse(p12.get(), nullptr, &key, &certificate, &chain) == 1;
    signer.key.reset(key);
    signer.certificate.reset(certificate);
    signer.chain.reset(chain);
    if (!parsed) {
        failure.reason = "wrong password for the certificate file, or the file is damaged";
        return false;
    }
    if (!signer.key || !signer.certificate) {
        failure.reason = "the certificate file holds no certificate with its private key";
        return false;
    }
    if (X509_check_private_key(signer.certificate.get(), signer.key.get()) != 1) {
        failure.reason = "the certificate file's private key does not belong to its certificate";
        return false;
    }
    signer.commonName = CommonName(signer.certificate.get());
    return true;
}

// ---- texts and numbers ---------------------------------------------------------------------

std::string Number(double value)
{
    char text[48];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string s(text, r.ptr);
    // "12.50" -> "12.5", "12.00" -> "12": shorter and just as exact.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// The code points of UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<char32_t> CodePoints(std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((t & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        out.push_back(ok ? c : 0xFFFD);
        i += ok ? std::size_t(extra) + 1 : 1;
    }
    return out;
}

// A line of the box as a literal string of the standard font's WinAnsi encoding: Latin-1 letters
// keep their code, anything else the font cannot show becomes '?'.
std::string WinAnsiLiteral(const std::vector<char32_t>& text)
{
    std::string out = "(";
    for (char32_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            c = ' ';
        else if (c > 0xFF)
            c = '?';
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += char(c);
    }
    return out + ")";
}

struct SigningTime {
    std::string pdfDate; // D:YYYYMMDDHHmmSS+hh'mm'
    std::string shown;   // YYYY-MM-DD HH:MM:SS +hh:mm
};

SigningTime Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    const char sign = offset < 0 ? '-' : '+';
    const long hours = std::labs(offset) / 60, minutes = std::labs(offset) % 60;
    char date[64], shown[64];
    std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, hours,
                  minutes);
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, hours,
                  minutes);
    return {date, shown};
}

bool RandomBytes(unsigned char* bytes, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = getrandom(bytes + got, count - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// ---- the signature's box -------------------------------------------------------------------

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

// The box of a placement on a page whose visible area is `page`; an empty box for an invisible
// signature. A page too small for the box with its margins gets a smaller box of the same shape.
Box PlaceBox(int placement, const QPDFObjectHandle::Rectangle& page)
{
    using namespace qx::sign;
    if (placement < kUpperLeft || placement > kCenter)
        return {};
    const double w = std::max(0.0, page.urx - page.llx), h = std::max(0.0, page.ury - page.lly);
    double margin = kBoxMargin;
    double scale = std::min({1.0, (w - 2 * margin) / kBoxWidth, (h - 2 * margin) / kBoxHeight});
    if (scale <= 0) {
        margin = 0;
        scale = std::min({1.0, w / kBoxWidth, h / kBoxHeight});
    }
    Box box;
    box.width = kBoxWidth * scale;
    box.height = kBoxHeight * scale;
    const bool left = placement == kUpperLeft || placement == kLowerLeft;
    const bool top = placement == kUpperLeft || placement == kUpperRight;
    if (placement == kCenter) {
        box.x = page.llx + (w - box.width) / 2;
        box.y = page.lly + (h - box.height) / 2;
    } else {
        box.x = left ? page.llx + margin : page.urx - margin - box.width;
        box.y = top ? page.ury - margin - box.height : page.lly + margin;
    }
    return box;
}

QPDFObjectHandle RectArray(double x0, double y0, double x1, double y1)
{
    auto a = QPDFObjectHandle::newArray();
    for (double v : {x0, y0, x1, y1})
        a.appendItem(QPDFObjectHandle::newReal(Number(v)));
    return a;
}

// The picture of the image file as an image XObject (with its transparency as a soft mask).
bool ImageXObject(QPDF& pdf, const std::string& path, QPDFObjectHandle& xobject, QSize& size,
                  Failure& failure)
{
    failure.code = kNotWritten;
    QImageReader::setAllocationLimit(kImageAllocationLimitMb);
    QImageReader reader(QString::fromUtf8(path.c_str()));
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "jpeg" && format != "png") {
        failure.reason = "the image file is not a BMP, JPEG or PNG picture: " + path;
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        failure.reason = "cannot read the image file " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    const bool alpha = image.hasAlphaChannel();
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    size = image.size();
    std::string rgb, mask;
    rgb.reserve(std::size_t(size.width()) * std::size_t(size.height()) * 3);
    for (int row = 0; row < size.height(); ++row) {
        const uchar* line = image.constScanLine(row);
        for (int col = 0; col < size.width(); ++col) {
            const uchar* px = line + col * (alpha ? 4 : 3);
            rgb.append(reinterpret_cast<const char*>(px), 3);
            if (alpha)
                mask += char(px[3]);
        }
    }
    const auto describe = [&](QPDFObjectHandle stream, const char* space) {
        auto dict = stream.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(size.width()));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(size.height()));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    };
    xobject = QPDFObjectHandle::newStream(&pdf, rgb);
    describe(xobject, "/DeviceRGB");
    if (alpha) {
        auto softMask = QPDFObjectHandle::newStream(&pdf, mask);
        describe(softMask, "/DeviceGray");
        xobject.getDict().replaceKey("/SMask", softMask);
    }
    return true;
}

// The box's appearance: the image, fitted and centred, or the signer's name, the reason and the
// date in lines as large as the box allows.
bool Appearance(QPDF& pdf, const SignParameters& p, const Box& box, const std::string& name,
                const std::string& date, QPDFObjectHandle& appearance, Failure& failure)
{
    auto resources = QPDFObjectHandle::newDictionary();
    std::string content;
    if (box.width > 0 && !p.image.empty()) {
        QPDFObjectHandle image;
        QSize size;
        if (!ImageXObject(pdf, p.image, image, size, failure))
            return false;
        const double scale = std::min(box.width / size.width(), box.height / size.height());
        const double w = size.width() * scale, h = size.height() * scale;
        content = "q " + Number(w) + " 0 0 " + Number(h) + " " + Number((box.width - w) / 2) + " " +
                  Number((box.height - h) / 2) + " cm /Im1 Do Q\n";
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im1", image);
        resources.replaceKey("/XObject", xobjects);
    } else if (box.width > 0) {
        std::vector<std::vector<char32_t>> lines;
        lines.push_back(CodePoints("Signed by: " + (name.empty() ? std::string("(unnamed)") : name)));
        if (!p.reason.empty())
            lines.push_back(CodePoints("Reason: " + p.reason));
        lines.push_back(CodePoints("Date: " + date));
        std::size_t longest = 1;
        for (const auto& line : lines)
            longest = std::max(longest, line.size());
        const double pad = box.height * 0.06;
        const double leading = 1.25;
        double size = std::min((box.width - 2 * pad) / (kCourierAdvance * double(longest)),
                               (box.height - 2 * pad) / (leading * double(lines.size())));
        size = std::max(1.0, std::min(size, box.height / 5));
        content = "q 0.2 0.2 0.5 RG 0.75 w " + Number(0.5) + " " + Number(0.5) + " " + Number(box.width - 1) +
                  " " + Number(box.height - 1) + " re S Q\n";
        const double blockHeight = leading * size * double(lines.size());
        double baseline = (box.height + blockHeight) / 2 - size;
        content += "BT 0 0 0.4 rg /F1 " + Number(size) + " Tf\n";
        for (const auto& line : lines) {
            content +=
                "1 0 0 1 " + Number(pad) + " " + Number(baseline) + " Tm " + WinAnsiLiteral(line) + " Tj\n";
            baseline -= leading * size;
        }
        content += "ET\n";
        auto font = QPDFObjectHandle::newDictionary();
        font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
        font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
        font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Courier"));
        font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
    }
    appearance = QPDFObjectHandle::newStream(&pdf, content);
    auto dict = appearance.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", RectArray(0, 0, box.width, box.height));
    dict.replaceKey("/Resources", resources);
    return true;
}

// ---- the signed file -----------------------------------------------------------------------

// Placeholders the writer puts into the file and this program finds again in its output: random,
// so that nothing a document holds can pass for them. Their bytes are hex digits 0-9 only,
// which read the same in either letter case.
struct Placeholders {
    std::string contents;               // kContentsBytes binary bytes, a random head then zeros
    std::string contentsMark;           // the head as the writer writes it in hex
    std::array<std::string, 3> numbers; // three distinct ten-digit numbers of /ByteRange
};

bool MakePlaceholders(Placeholders& ph)
{
    unsigned char random[16 + 3 * 10];
    if (!RandomBytes(random, sizeof random))
        return false;
    ph.contents.assign(kContentsBytes, '\0');
    for (int i = 0; i < 16; ++i) {
        const int hi = random[i] % 10, lo = (random[i] / 10) % 10;
        ph.contents[std::size_t(i)] = char(hi << 4 | lo);
        ph.contentsMark += char('0' + hi);
        ph.contentsMark += char('0' + lo);
    }
    for (int n = 0; n < 3; ++n) {
        // A leading digit from 1 to 9 keeps all ten digits.
        std::string digits(1, char('1' + random[16 + n * 10] % 9));
        for (int k = 1; k < 10; ++k)
            digits += char('0' + random[16 + n * 10 + k] % 10);
        ph.numbers[std::size_t(n)] = digits;
    }
    return ph.numbers[0] != ph.numbers[1] && ph.numbers[1] != ph.numbers[2] && ph.numbers[0] != ph.numbers[2];
}

// The one place of `what` in `bytes`; npos when it is not there or there more than once.
std::size_t FindOnce(std::string_view bytes, std::string_view what)
{
    const std::size_t at = bytes.find(what);
    if (at == std::string_view::npos || bytes.find(what, at + 1) != std::string_view::npos)
        return std::string_view::npos;
    return at;
}

// Builds the signature field on page 1 and writes the whole document into memory with the
// placeholders in the signature dictionary.
bool WriteUnsigned(const SignParameters& p, const Signer& signer, const Placeholders& ph,
                   std::shared_ptr<Buffer>& written, Failure& failure)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    QPDFPageObjectHelper page(QPDFObjectHandle::newNull());
    QPDFObjectHandle acroForm, fields;
    std::string fieldName;
    failure.code = kBadPdf;
    try {
        pdf.processFile(p.document.c_str());
        if (pdf.isEncrypted()) {
            failure.reason = "the PDF file is encrypted; it cannot be signed here";
            return false;
        }
        const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty()) {
            failure.reason = "the PDF file has no pages";
            return false;
        }
        page = pages.front();
        auto root = pdf.getRoot();
        acroForm = root.getKey("/AcroForm");
        if (!acroForm.isDictionary()) {
            acroForm = QPDFObjectHandle::newDictionary();
            root.replaceKey("/AcroForm", acroForm);
        }
        fields = acroForm.getKey("/Fields");
        if (!fields.isArray()) {
            fields = QPDFObjectHandle::newArray();
            acroForm.replaceKey("/Fields", fields);
        }
        // The whole file is written anew, so an earlier signature would no longer match its bytes.
        std::vector<std::string> names;
        for (auto field : fields.aitems()) {
            if (!field.isDictionary())
                continue;
            if (field.getKey("/FT").isNameAndEquals("/Sig") && field.getKey("/V").isDictionary()) {
                failure.reason = "the PDF file is signed already; a second signature is not supported";
                return false;
            }
            if (field.getKey("/T").isString())
                names.push_back(field.getKey("/T").getUTF8Value());
        }
        for (int n = 1; fieldName.empty(); ++n)
            if (std::find(names.begin(), names.end(), "Signature" + std::to_string(n)) == names.end())
                fieldName = "Signature" + std::to_string(n);
    } catch (const std::exception& e) {
        failure.reason = std::string("cannot read the PDF file: ") + e.what();
        return false;
    }

    failure.code = kNotWritten;
    try {
        const SigningTime when = Now();
        auto sig = QPDFObjectHandle::newDictionary();
        sig.replaceKey("/Type", QPDFObjectHandle::newName("/Sig"));
        sig.replaceKey("/Filter", QPDFObjectHandle::newName("/Adobe.PPKLite"));
        sig.replaceKey("/SubFilter", QPDFObjectHandle::newName("/adbe.pkcs7.detached"));
        if (!signer.commonName.empty())
            sig.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(signer.commonName));
        // Text strings: the writer escapes what the string syntax reserves, and texts outside
        // PDFDocEncoding go as UTF-16BE with its mark.
        const std::pair<const char*, const std::string*> texts[] = {
            {"/Reason", &p.reason}, {"/Location", &p.location}, {"/ContactInfo", &p.contact}};
        for (const auto& [key, text] : texts)
            if (!text->empty())
                sig.replaceKey(key, QPDFObjectHandle::newUnicodeString(*text));
        sig.replaceKey("/M", QPDFObjectHandle::newString(when.pdfDate));
        auto range = QPDFObjectHandle::newArray();
        range.appendItem(QPDFObjectHandle::newInteger(0));
        for (const std::string& n : ph.numbers)
            range.appendItem(QPDFObjectHandle::newInteger(std::stoll(n)));
        sig.replaceKey("/ByteRange", range);
        sig.replaceKey("/Contents", QPDFObjectHandle::newString(ph.contents));
        sig = pdf.makeIndirectObject(sig);

        const auto visible = page.getCropBox().getArrayAsRectangle();
        const Box box = PlaceBox(p.placement, visible);
        QPDFObjectHandle appearance;
        if (!Appearance(pdf, p, box, signer.commonName, when.shown, appearance, failure))
            return false;

        auto widget = QPDFObjectHandle::newDictionary();
        widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
        widget.replaceKey("/FT", QPDFObjectHandle::newName("/Sig"));
        widget.replaceKey("/T", QPDFObjectHandle::newUnicodeString(fieldName));
        widget.replaceKey("/V", sig);
        // Printed and locked.
        widget.replaceKey("/F", QPDFObjectHandle::newInteger(132));
        widget.replaceKey("/P", page.getObjectHandle());
        widget.replaceKey("/Rect", RectArray(box.x, box.y, box.x + box.width, box.y + box.height));
        auto ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", appearance);
        widget.replaceKey("/AP", ap);
        widget = pdf.makeIndirectObject(widget);

        auto pageObject = page.getObjectHandle();
        auto annots = pageObject.getKey("/Annots");
        if (!annots.isArray()) {
            annots = QPDFObjectHandle::newArray();
            pageObject.replaceKey("/Annots", annots);
        }
        annots.appendItem(widget);
        fields.appendItem(widget);
        // Signatures exist, and the file is only to be changed by appending.
        acroForm.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The signature dictionary has to lie in the file as plain bytes to be patched.
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setPreserveEncryption(false);
        writer.write();
        written = writer.getBufferSharedPointer();
    } catch (const std::exception& e) {
        failure.reason = std::string("cannot write the signed PDF: ") + e.what();
        return false;
    }
    return true;
}

// Fills in /ByteRange and /Contents: the signature covers every byte but the hex string itself.
bool SignWritten(Buffer& buffer, const Signer& signer, const Placeholders& ph, Failure& failure)
{
    failure.code = kNotWritten;
    char* bytes = reinterpret_cast<char*>(buffer.getBuffer());
    const std::string_view file(bytes, buffer.getSize());
    const std::size_t mark = FindOnce(file, ph.contentsMark);
    const std::size_t hexLength = 2 * kContentsBytes;
    if (mark == std::string_view::npos || mark == 0 || file[mark - 1] != '<' ||
        mark + hexLength >= file.size() || file[mark + hexLength] != '>') {
        failure.reason = "the signature's place was not found in the written file";
        return false;
    }
    const std::size_t open = mark - 1, close = mark + hexLength + 1;
    std::size_t at[3];
    for (int n = 0; n < 3; ++n)
        at[n] = FindOnce(file, ph.numbers[std::size_t(n)]);
    const std::size_t first = at[0] == std::string_view::npos ? 0 : file.rfind('[', at[0]);
    const std::size_t last = at[2] == std::string_view::npos ? std::string_view::npos : file.find(']', at[2]);
    if (at[0] == std::string_view::npos || at[1] == std::string_view::npos ||
        at[2] == std::string_view::npos || !(at[0] < at[1] && at[1] < at[2]) ||
        first == std::string_view::npos || last == std::string_view::npos || last - first > 64 ||
        file.find_first_not_of("0123456789 []", first) < last) {
        failure.reason = "the byte range's place was not found in the written file";
        return false;
    }
    std::string range = "[0 " + std::to_string(open) + " " + std::to_string(close) + " " +
                        std::to_string(file.size() - close) + "]";
    const std::size_t width = last - first + 1;
    if (range.size() > width) {
        failure.reason = "the byte range does not fit its place";
        return false;
    }
    range.insert(range.size() - 1, width - range.size(), ' ');
    std::memcpy(bytes + first, range.data(), range.size());

    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms ||
        !CMS_add1_signer(cms.get(), signer.certificate.get(), signer.key.get(), EVP_sha256(), flags)) {
        failure.reason = "cannot sign: " + OpenSslReason();
        return false;
    }
    for (int i = 0; signer.chain && i < sk_X509_num(signer.chain.get()); ++i)
        CMS_add1_cert(cms.get(), sk_X509_value(signer.chain.get(), i));
    BioPtr digest(CMS_dataInit(cms.get(), nullptr));
    const bool fed =
        digest && BIO_write(digest.get(), bytes, int(open)) == int(open) &&
        BIO_write(digest.get(), bytes + close, int(file.size() - close)) == int(file.size() - close);
    if (!fed || !CMS_dataFinal(cms.get(), digest.get())) {
        failure.reason = "cannot sign: " + OpenSslReason();
        return false;
    }
    unsigned char* der = nullptr;
    const int derLength = i2d_CMS_ContentInfo(cms.get(), &der);
    if (derLength <= 0 || std::size_t(derLength) > kContentsBytes) {
        OPENSSL_free(der);
        failure.reason =
            derLength <= 0 ? "cannot encode the signature" : "the signature is larger than its place";
        return false;
    }
    static const char hex[] = "0123456789ABCDEF";
    char* out = bytes + mark;
    std::memset(out, '0', hexLength);
    for (int i = 0; i < derLength; ++i) {
        out[2 * i] = hex[der[i] >> 4];
        out[2 * i + 1] = hex[der[i] & 15];
    }
    OPENSSL_free(der);
    return true;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the bytes to a new file beside the output and renames it over the output once all of
// them are on disk: the output name never shows a half-written file, and an output that names the
// input replaces it only when the signed file is complete.
bool WriteOutput(const std::string& output, const Buffer& buffer, Failure& failure)
{
    failure.code = kNotWritten;
    const std::string folder = FolderOf(output);
    const std::string name =
        output.substr(output.rfind('/') == std::string::npos ? 0 : output.rfind('/') + 1);
    if (name.empty()) {
        failure.reason = "the output file name is a folder: " + output;
        return false;
    }
    std::string temp = folder + "/." + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        failure.reason = "cannot create a file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    const auto fail = [&](const char* what) {
        failure.reason = std::string(what) + " " + output + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    const char* data = reinterpret_cast<const char*>(buffer.getBuffer());
    std::size_t done = 0;
    while (done < buffer.getSize()) {
        const ssize_t n = ::write(fd, data + done, buffer.getSize() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write");
        done += std::size_t(n);
    }
    // The temporary file is private; the signed file gets the modes any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0)
        return fail("cannot write");
    if (::close(fd) != 0) {
        failure.reason = "cannot write " + output + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), output.c_str()) != 0) {
        failure.reason = "cannot replace " + output + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int Run(const char* parameterFile, std::string& reason)
{
    SignParameters p;
    if (!qx::sign::ReadSignParameterFile(parameterFile, p, reason))
        return kBadParameters;
    const auto done = [&](const Failure& f) {
        reason = f.reason;
        explicit_bzero(p.password.data(), p.password.size());
        return f.code;
    };
    if (p.document.empty() || p.output.empty())
        return done({kBadParameters, "the parameter file names no document or no output file"});
    Failure failure{};
    Signer signer;
    if (!LoadSigner(p, signer, failure))
        return done(failure);
    explicit_bzero(p.password.data(), p.password.size());
    Placeholders ph;
    if (!MakePlaceholders(ph))
        return done({kNotWritten, "no random numbers for the signature's place"});
    std::shared_ptr<Buffer> written;
    if (!WriteUnsigned(p, signer, ph, written, failure) || !SignWritten(*written, signer, ph, failure) ||
        !WriteOutput(p.output, *written, failure))
        return done(failure);
    return kWritten;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <parameter file>\n", argc > 0 ? argv[0] : "viVIVOriv");
        return kBadParameters;
    }
    std::string reason;
    const int code = Run(argv[1], reason);
    if (code != kWritten) {
        // One line: the caller shows it as the reason.
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        std::fprintf(stderr, "%s\n", reason.c_str());
    }
    return code;
}
