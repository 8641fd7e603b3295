// "Select Font" of the markup texts: face, style and script of a TrueType (scalable) font. The
// text height is set elsewhere in plotter units, so the font's size, effects and colour are not
// offered and the record's height is kept as it was.
#pragma once

#include "app/SettingsTypes.h"

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLabel;

namespace qx::markupui {

class CSelectFont : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 227;

    // `sample` adds a frame that shows the chosen face (the option pages); the element pages
    // have a sample of their own.
    explicit CSelectFont(const LOGFONTW& font, QWidget* parent = nullptr, bool sample = false);
    // The record handed in with the chosen face, weight, slant and character set.
    LOGFONTW GetFont() const;

    QFontComboBox* FaceList() const { return m_pFace; }
    QComboBox* StyleList() const { return m_pStyle; }
    QComboBox* ScriptList() const { return m_pScript; }
    // The sample frame; null when the dialog has none.
    QLabel* Sample() const { return m_pSample; }

private:
    void FillStyles(int weight, bool italic);
    void FillScripts(int charset);

    LOGFONTW m_font;
    QFontComboBox* m_pFace;
    QComboBox* m_pStyle;
    QComboBox* m_pScript;
    QLabel* m_pSample = nullptr;
};

// Runs the dialog; true with the record changed after OK.
bool ChooseMarkupFont(LOGFONTW& font, QWidget* parent, bool sample = false);

// The widget font that shows a record at the given pixel height (a sample, not the markup
// geometry, which is measured in plotter units).
QFont SampleFontOf(const LOGFONTW& font, int pixels);

} // namespace qx::markupui
