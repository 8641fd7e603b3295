#include "markup/TrueTypeVectorize.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <QString>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace qx::markup {

namespace {

using Fixed = std::int64_t; // 16.16

struct FixedPoint {
    Fixed x;
    Fixed y;
};

// Nearest integer, halves upward.
LONG Round16(Fixed v)
{
    return static_cast<LONG>((v >> 16) + ((v >> 15) & 1));
}

POINT Rounded(const FixedPoint& p)
{
    return {Round16(p.x), Round16(p.y)};
}

// De Casteljau midpoints, halved downward.
FixedPoint Half(const FixedPoint& a, const FixedPoint& b)
{
    return {(a.x + b.x) >> 1, (a.y + b.y) >> 1};
}

// The depth travels with the call, so any number of texts can be vectorised at once.
void FlattenQuadratic(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c, int level, int depth,
                      std::vector<POINT>& out)
{
    if (level >= depth - 1) {
        out.push_back(Rounded(a));
        out.push_back(Rounded(c));
        return;
    }
    const FixedPoint ab = Half(a, b);
    const FixedPoint bc = Half(b, c);
    const FixedPoint m = Half(ab, bc);
    FlattenQuadratic(a, ab, m, level + 1, depth, out);
    FlattenQuadratic(m, bc, c, level + 1, depth, out);
}

// Outline fonts with cubic curves are flattened the same way, to the same number of chords.
void FlattenCubic(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c, const FixedPoint& d,
                  int level, int depth, std::vector<POINT>& out)
{
    if (level >= depth - 1) {
        out.push_back(Rounded(a));
        out.push_back(Rounded(d));
        return;
    }
    const FixedPoint ab = Half(a, b);
    const FixedPoint bc = Half(b, c);
    const FixedPoint cd = Half(c, d);
    const FixedPoint abc = Half(ab, bc);
    const FixedPoint bcd = Half(bc, cd);
    const FixedPoint m = Half(abc, bcd);
    FlattenCubic(a, ab, abc, m, level + 1, depth, out);
    FlattenCubic(m, bcd, cd, d, level + 1, depth, out);
}

enum class Tag { On, Conic, Cubic };

Tag TagOf(char tag)
{
    switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON:
        return Tag::On;
    case FT_CURVE_TAG_CUBIC:
        return Tag::Cubic;
    default:
        return Tag::Conic;
    }
}

// One contour: the start is its first on-curve point (for a contour of control points only,
// the midpoint of its last and first point); the records follow it around and a curve still
// open at the end closes on the start. A straight closing edge is left implicit.
void DecodeContour(const GlyphOutlineSource& o, std::size_t first, std::size_t last, int depth,
                   DecodedGlyph& g)
{
    const std::size_t n = last - first + 1;
    auto at = [&](std::size_t i) { return FixedPoint{o.x[first + i], o.y[first + i]}; };
    auto tag = [&](std::size_t i) { return TagOf(o.tags[first + i]); };

    std::size_t startIndex = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (tag(i) == Tag::On) {
            startIndex = i;
            break;
        }
    }
    FixedPoint start;
    std::size_t next; // first index walked after the start
    if (startIndex < n) {
        start = at(startIndex);
        next = startIndex + 1;
    } else {
        start = {(at(n - 1).x + at(0).x) / 2, (at(n - 1).y + at(0).y) / 2};
        next = 0;
    }
    const std::size_t walked = startIndex < n ? n - 1 : n;

    const std::size_t before = g.points.size();
    FixedPoint prev = start;
    std::vector<FixedPoint> controls;
    Tag controlKind = Tag::Conic;
    auto finishCurve = [&](const FixedPoint& end) {
        if (controlKind == Tag::Cubic && controls.size() == 2) {
            FlattenCubic(prev, controls[0], controls[1], end, 0, depth, g.points);
        } else {
            FixedPoint a = prev;
            for (std::size_t k = 0; k < controls.size(); ++k) {
                const FixedPoint& b = controls[k];
                // Between two control points lies an implied on-curve point, halved toward 0.
                const FixedPoint c = k + 1 < controls.size() ? FixedPoint{(b.x + controls[k + 1].x) / 2,
                                                                          (b.y + controls[k + 1].y) / 2}
                                                             : end;
                FlattenQuadratic(a, b, c, 0, depth, g.points);
                a = c;
            }
        }
        controls.clear();
    };
    for (std::size_t k = 0; k < walked; ++k) {
        const std::size_t i = (next + k) % n;
        const FixedPoint p = at(i);
        const Tag t = tag(i);
        if (t == Tag::On) {
            if (controls.empty())
                g.points.push_back(Rounded(p));
            else
                finishCurve(p);
            prev = p;
        } else {
            if (!controls.empty() && t != controlKind)
                controls.clear(); // a broken mix of curve kinds: drop the unfinished curve
            controlKind = t;
            controls.push_back(p);
            if (t == Tag::Cubic && controls.size() > 2)
                controls.erase(controls.begin());
        }
    }
    if (!controls.empty())
        finishCurve(start);

    // Every contour is closed explicitly: its start point (integer part) and its first point.
    g.points.push_back({static_cast<LONG>(start.x >> 16), static_cast<LONG>(start.y >> 16)});
    g.points.push_back(g.points[before]);
    g.counts.push_back(static_cast<int>(g.points.size() - before));
}

} // namespace

DecodedGlyph DecodeGlyphOutline(const GlyphOutlineSource& o, int depth)
{
    DecodedGlyph g;
    if (o.x.size() != o.y.size() || o.tags.size() != o.x.size())
        return g;
    std::size_t first = 0;
    for (short end : o.contourEnds) {
        if (end < 0 || static_cast<std::size_t>(end) >= o.x.size() || static_cast<std::size_t>(end) < first)
            break;
        DecodeContour(o, first, static_cast<std::size_t>(end), depth, g);
        first = static_cast<std::size_t>(end) + 1;
    }
    return g;
}

namespace {

constexpr int kHebrewCharset = 177;
constexpr int kArabicCharset = 178;

// What a glyph leaves for the layout: its contours in glyph units at an em of 1000, its whole
// cell advance and the top of its black box.
struct Glyph {
    DecodedGlyph outline;
    int advance = 0;
    int top = 0;
    bool hasOutline = false;
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
};

using FontKey = std::tuple<QString, int, bool, int>;

struct FontEntry {
    FT_Face face = nullptr;
    FontMetrics metrics;
    std::unordered_map<char16_t, std::shared_ptr<const Glyph>> glyphs;
};

// The language fontconfig should cover for a Windows character set.
const char* LanguageOf(int charset)
{
    switch (charset) {
    case 128:
        return "ja";
    case 129:
        return "ko";
    case 134:
        return "zh-cn";
    case 136:
        return "zh-tw";
    case 161:
        return "el";
    case 162:
        return "tr";
    case 163:
        return "vi";
    case 177:
        return "he";
    case 178:
        return "ar";
    case 186:
        return "lt";
    case 204:
        return "ru";
    case 222:
        return "th";
    case 238:
        return "pl";
    default:
        return nullptr;
    }
}

// Faces and decoded glyphs stay for the life of the program. A face is opened once per font file
// that fonts resolve to, however many names, weights and character sets lead there: a markup file
// can name any number of fonts the system has not got, and each face holds about a quarter of a
// megabyte. One lock guards FreeType and the tables, so texts can be laid out from any thread.
class FontCache {
public:
    static FontCache& Instance()
    {
        static FontCache cache;
        return cache;
    }

    ~FontCache()
    {
        for (auto& [file, entry] : m_files)
            if (entry)
                FT_Done_Face(entry->face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    // Null when no outline font can be opened at all.
    FontEntry* Font(const LOGFONTW& lf)
    {
        const FontKey key{lf.FaceName(), lf.lfWeight, lf.lfItalic != 0, lf.lfCharSet};
        auto found = m_fonts.find(key);
        if (found != m_fonts.end())
            return found->second;
        FontEntry* entry = nullptr;
        if (const std::optional<FontFile> file = Match(lf))
            entry = Open(*file);
        m_fonts.emplace(key, entry);
        return entry;
    }

    std::shared_ptr<const Glyph> GlyphOf(FontEntry& font, char16_t c)
    {
        auto found = font.glyphs.find(c);
        if (found != font.glyphs.end())
            return found->second;
        auto glyph = std::make_shared<Glyph>();
        Load(font.face, c, *glyph);
        font.glyphs.emplace(c, glyph);
        return glyph;
    }

    std::mutex& Lock() { return m_lock; }

    void FlushGlyphs()
    {
        for (auto& [file, entry] : m_files)
            if (entry)
                entry->glyphs.clear();
    }

private:
    // A font file and the index of the face in it.
    using FontFile = std::pair<std::string, int>;

    FontCache()
    {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }

    // The font file the system gives for the font.
    std::optional<FontFile> Match(const LOGFONTW& lf) const
    {
        if (!m_library)
            return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return std::nullopt;
        const QByteArray family = lf.FaceName().toUtf8();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.isEmpty() ? "Arial" : family.constData()));
        const int weight = lf.lfWeight > 0 ? std::min<int>(lf.lfWeight, 1000) : 400;
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        if (const char* lang = LanguageOf(lf.lfCharSet)) {
            if (FcLangSet* langs = FcLangSetCreate()) {
                FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
                FcPatternAddLangSet(pattern, FC_LANG, langs);
                FcLangSetDestroy(langs);
            }
        }
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return std::nullopt;
        std::optional<FontFile> file;
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            file = FontFile{reinterpret_cast<const char*>(path), index};
        }
        FcPatternDestroy(match);
        return file;
    }

    // The file's face, opened at its first use; null when it is no scalable font (asked once).
    FontEntry* Open(const FontFile& file)
    {
        auto found = m_files.find(file);
        if (found != m_files.end())
            return found->second.get();
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, file.first.c_str(), file.second, &face) != 0)
            face = nullptr;
        if (face && (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, CTrueTypeVectorize::kEm) != 0)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        std::unique_ptr<FontEntry> entry;
        if (face) {
            entry = std::make_unique<FontEntry>();
            entry->face = face;
            entry->metrics = MetricsOf(face);
        }
        return m_files.emplace(file, std::move(entry)).first->second.get();
    }

    static FontMetrics MetricsOf(FT_Face face)
    {
        const double scale = double(CTrueTypeVectorize::kEm) / std::max<int>(face->units_per_EM, 1);
        double ascent = face->ascender;
        double descent = -face->descender;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && (os2->usWinAscent != 0 || os2->usWinDescent != 0)) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
        FontMetrics m;
        m.ascent = static_cast<int>(std::lround(ascent * scale));
        m.descent = static_cast<int>(std::lround(descent * scale));
        m.height = std::max(m.ascent + m.descent, 1);
        return m;
    }

    static void Load(FT_Face face, char16_t c, Glyph& glyph)
    {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return;
        const FT_GlyphSlot slot = face->glyph;
        glyph.advance = static_cast<int>(std::lround(slot->linearHoriAdvance / 65536.0));
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0 ||
            slot->outline.n_contours <= 0)
            return;
        const FT_Outline& o = slot->outline;
        FT_BBox box;
        FT_Outline_Get_CBox(&o, &box);
        glyph.top = static_cast<int>((box.yMax + 63) >> 6);
        std::vector<Fixed> xs(static_cast<std::size_t>(o.n_points));
        std::vector<Fixed> ys(xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            // 26.6 pixels at 1000 per em to 16.16 glyph units.
            xs[i] = static_cast<Fixed>(o.points[i].x) * 1024;
            ys[i] = static_cast<Fixed>(o.points[i].y) * 1024;
        }
        const GlyphOutlineSource source{
            xs, ys, std::span<const char>(o.tags, xs.size()),
            std::span<const short>(o.contours, static_cast<std::size_t>(o.n_contours))};
        glyph.outline = DecodeGlyphOutline(source, CTrueTypeVectorize::kFlatteningDepth);
        glyph.hasOutline = !glyph.outline.counts.empty();
    }

    FT_Library m_library = nullptr;
    // Each font asked for, with the face of the file it resolves to (null: none).
    std::map<FontKey, FontEntry*> m_fonts;
    std::map<FontFile, std::unique_ptr<FontEntry>> m_files; // null: no scalable face
    std::mutex m_lock;
};

struct LaidOutFont {
    FontEntry* font = nullptr;
    FontMetrics metrics;
};

bool IsRightToLeft(const LOGFONTW& font)
{
    return font.lfCharSet == kHebrewCharset || font.lfCharSet == kArabicCharset;
}

std::u16string_view TextOf(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

} // namespace qx::markup

using namespace qx::markup;

void CTrueTypeVectorize::FlushGlyphCache()
{
    FontCache& cache = FontCache::Instance();
    std::lock_guard<std::mutex> guard(cache.Lock());
    cache.FlushGlyphs();
}

int CTrueTypeVectorize::SetFont(const LOGFONTW& font)
{
    m_font = font;
    return 1;
}

void CTrueTypeVectorize::OnPolyPolygon(const DPOINT*, const int*, int) {}

void CTrueTypeVectorize::Vectorize(const char16_t* text, double height)
{
    Run(text, height, false);
}

void CTrueTypeVectorize::VectorizeCell(const char16_t* text, double height)
{
    Run(text, height, true);
}

void CTrueTypeVectorize::Run(const char16_t* text, double height, bool cell)
{
    const std::u16string_view s = TextOf(text);
    if (s.empty())
        return;
    LOGFONTW lf = m_font;
    lf.lfHeight = -kEm;
    FontCache& cache = FontCache::Instance();
    // The glyphs are fetched under the lock; the callbacks run outside it, so an element may
    // measure or vectorise again from inside its own callback.
    std::vector<std::shared_ptr<const Glyph>> glyphs(s.size());
    FontMetrics metrics;
    {
        std::lock_guard<std::mutex> guard(cache.Lock());
        FontEntry* font = cache.Font(lf);
        if (!font)
            return;
        metrics = font->metrics;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != u'\n' && s[i] != u'\r')
                glyphs[i] = cache.GlyphOf(*font, s[i]);
        }
    }
    const int pitch = cell ? metrics.height : kEm;
    m_dScale = std::fabs(height) / pitch;
    std::int64_t lineFeeds = 0;
    for (char16_t c : s)
        lineFeeds += c == u'\n';
    std::int64_t x = 0;
    std::int64_t y = lineFeeds * pitch;
    const bool backwards = IsRightToLeft(m_font);
    for (std::size_t k = 0; k < s.size(); ++k) {
        const std::size_t i = backwards ? s.size() - 1 - k : k;
        if (s[i] == u'\n') {
            y -= pitch;
            continue;
        }
        if (s[i] == u'\r') {
            x = 0;
            continue;
        }
        const Glyph& g = *glyphs[i];
        if (g.hasOutline) {
            try {
                m_glyphPoints.resize(g.outline.points.size());
            } catch (const std::bad_alloc&) {
                x += g.advance;
                continue; // the glyph is skipped; the text goes on
            }
            for (std::size_t p = 0; p < m_glyphPoints.size(); ++p) {
                m_glyphPoints[p] = {double(g.outline.points[p].x + x) * m_dScale,
                                    double(g.outline.points[p].y + y) * m_dScale};
            }
            OnPolyPolygon(m_glyphPoints.data(), g.outline.counts.data(),
                          static_cast<int>(g.outline.counts.size()));
        }
        x += g.advance;
    }
}

int CTrueTypeVectorize::MeasureText(const char16_t* text, double height, double* width, double* outHeight)
{
    return Measure(text, height, false, width, outHeight);
}

int CTrueTypeVectorize::MeasureTextCell(const char16_t* text, double height, double* width, double* outHeight)
{
    return Measure(text, height, true, width, outHeight);
}

int CTrueTypeVectorize::Measure(const char16_t* text, double height, bool cell, double* width,
                                double* outHeight)
{
    const std::u16string_view s = TextOf(text);
    LOGFONTW lf = m_font;
    lf.lfHeight = -kEm;
    FontCache& cache = FontCache::Instance();
    std::lock_guard<std::mutex> guard(cache.Lock());
    FontEntry* font = cache.Font(lf);
    const int cellHeight = font ? font->metrics.height : kEm;
    const double scale = std::fabs(height) / (cell ? cellHeight : kEm);
    std::int64_t x = 0;
    std::int64_t widest = 0;
    std::int64_t total = 0;
    int lineTop = 0;
    for (char16_t c : s) {
        if (c == u'\r') {
            widest = std::max(widest, x);
            x = 0;
        } else if (c == u'\n') {
            total += cell ? lineTop : -kEm;
            lineTop = 0;
        } else if (font) {
            const std::shared_ptr<const Glyph> g = cache.GlyphOf(*font, c);
            x += g->advance;
            if (g->hasOutline)
                lineTop = std::max(lineTop, g->top);
        }
    }
    widest = std::max(widest, x);
    total += cell ? lineTop : -kEm;
    if (width)
        *width = double(widest) * scale + 0.9;
    if (outHeight)
        *outHeight = double(total) * scale + 0.9;
    return 1;
}

void CTrueTypeVectorize::GetFontMetrics(double height, double* ascent, double* descent, double* cellHeight)
{
    LOGFONTW lf = m_font;
    lf.lfHeight = -kEm;
    FontMetrics m{kEm, 0, kEm};
    {
        FontCache& cache = FontCache::Instance();
        std::lock_guard<std::mutex> guard(cache.Lock());
        if (FontEntry* font = cache.Font(lf))
            m = font->metrics;
    }
    const double s = std::fabs(height) / kEm;
    if (ascent)
        *ascent = m.ascent * s + 0.9;
    if (descent)
        *descent = m.descent * s + 0.9;
    if (cellHeight)
        *cellHeight = m.height * s + 0.9;
}
