// "Select Font" of the markup texts: face, style and script of a TrueType (scalable) font. The
// text height is set elsewhere in plotter units, so the font's size, effects and colour are not
// offered and the record's height is kept as it was.
#pragma once

#include "app/SettingsTypes.h"

#include <QDialog>

class QComboBox;
class QFontComboBox;

namespace qx::markupui {

class CSelectFont : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 227;

    explicit CSelectFont(const LOGFONTW& font, QWidget* parent = nullptr);
    // The record handed in with the chosen face, weight, slant and character set.
    LOGFONTW GetFont() const;

    QFontComboBox* FaceList() const { return m_pFace; }
    QComboBox* StyleList() const { return m_pStyle; }
    QComboBox* ScriptList() const { return m_pScript; }

private:
    void FillStyles(int weight, bool italic);
    void FillScripts(int charset);

    LOGFONTW m_font;
    QFontComboBox* m_pFace;
    QComboBox* m_pStyle;
    QComboBox* m_pScript;
};

// Runs the dialog; true with the record changed after OK.
bool ChooseMarkupFont(LOGFONTW& font, QWidget* parent);

// The widget font that shows a record at the given pixel height (a sample, not the markup
// geometry, which is measured in plotter units).
QFont SampleFontOf(const LOGFONTW& font, int pixels);

} // namespace qx::markupui
