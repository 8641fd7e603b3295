// The main pages of the element property sheet, one per element kind: the general page of the
// drawn shapes, the arrow page, and the pages of the elements that carry text (text, arrowed
// text, rubber stamp, note). Each takes the sheet's values when it is built and, after OK, writes
// back only its own part.
#pragma once

#include "markup/ui/ElementPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class CBCGPMyEdit;
class CAnnotateElementArea;
class CAnnotateElementDimensionLine;

namespace qx::markupui {

class CLineWidthBox;

// Lines, shapes, polygons, pictures, symbols and the rest without a page of their own.
class CEntityPageProperties : public CElementPage {
public:
    CEntityPageProperties(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    bool KeepsAspect() const;

    qx::docview::ELEMENTSHEET m_values;
    qx::util::CColorButton* m_pLineColor;
    CLineWidthBox* m_pWidth;
    CLengthEdit* m_pCustomWidth;
    QComboBox* m_pLineStyle;
    qx::util::CColorButton* m_pFillColor;
    QComboBox* m_pFillStyle;
    CLengthEdit* m_pSpacing;
    QCheckBox* m_pHighlight;
    QCheckBox* m_pKeepAspect;
};

// The arrow: line colour and width and the terminator.
class CEntityPageArrowElement : public CElementPage {
public:
    CEntityPageArrowElement(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    qx::docview::ELEMENTSHEET m_values;
    qx::util::CColorButton* m_pLineColor;
    CLineWidthBox* m_pWidth;
    CLengthEdit* m_pCustomWidth;
    QComboBox* m_pLineStyle;
    QComboBox* m_pTerminator;
    CLengthEdit* m_pTerminatorSize;
    QCheckBox* m_pHighlight;
};

class CEntityPageText : public CElementPage {
public:
    CEntityPageText(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    qx::docview::ELEMENTSHEET m_values;
    QPlainTextEdit* m_pText;
    QPushButton* m_pSelectFont;
    QLabel* m_pSample;
    CLengthEdit* m_pHeight;
    QLineEdit* m_pRotation;
    qx::util::CColorButton* m_pTextColor;
    QCheckBox* m_pHighlight;
    QRadioButton* m_pTransparent;
    QRadioButton* m_pOpaque;
};

class CEntityPageArrowText : public CElementPage {
public:
    CEntityPageArrowText(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    qx::docview::ELEMENTSHEET m_values;
    qx::util::CColorButton* m_pLineColor;
    CLineWidthBox* m_pWidth;
    CLengthEdit* m_pCustomWidth;
    QPushButton* m_pSelectFont;
    QLabel* m_pSample;
    CLengthEdit* m_pHeight;
    QLineEdit* m_pText;
    QComboBox* m_pTerminator;
    CLengthEdit* m_pTerminatorSize;
    QCheckBox* m_pHighlight;
};

class EntityPageStamp : public CElementPage {
public:
    EntityPageStamp(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

    void SetFont(const LOGFONTW& font) { m_values.font = font; }
    LOGFONTW GetFont() const { return m_values.font; }

protected:
    void OnInitDialog() override;

private:
    qx::docview::ELEMENTSHEET m_values;
    qx::util::CColorButton* m_pTextColor;
    qx::util::CColorButton* m_pFillColor;
    QCheckBox* m_pHighlight;
    QLineEdit* m_pText;
    QLabel* m_pSample;
    QLineEdit* m_pRotation;
};

class CEntityPageNote : public CElementPage {
public:
    CEntityPageNote(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

private:
    QPlainTextEdit* m_pText;
    bool m_bCarriageReturns;
};

// The dimension line: works on the element itself, which it changes only on OK.
class CEntityPageDimensionLine : public CElementPage {
public:
    CEntityPageDimensionLine(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    void OnDimensionSettings();
    void EnableUnitOrText();

    CAnnotateElementDimensionLine* m_pElement;
    double m_dDrawingScale;
    LOGFONTW m_font{};
    // Extension and origin offset of the extension lines, text offset, terminator type and size.
    double m_dExtension = 0.0;
    double m_dOriginOffset = 0.0;
    double m_dTextOffset = 0.0;
    int m_nTerminatorType = 0;
    double m_dTerminatorSize = 0.0;
    qx::util::CColorButton* m_pLineColor;
    CLineWidthBox* m_pWidth;
    CLengthEdit* m_pCustomWidth;
    QCheckBox* m_pHighlight;
    QLabel* m_pSample;
    CLengthEdit* m_pHeight;
    QComboBox* m_pUnit;
    QCheckBox* m_pUseCustomText;
    QLineEdit* m_pCustomText;
};

// The area measurement: works on the element itself, which it changes only on OK.
class CEntityPageArea : public CElementPage {
public:
    CEntityPageArea(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    CAnnotateElementArea* m_pElement;
    double m_dDrawingScale;
    LOGFONTW m_font{};
    qx::util::CColorButton* m_pLineColor;
    CLineWidthBox* m_pWidth;
    CLengthEdit* m_pCustomWidth;
    qx::util::CColorButton* m_pFillColor;
    QComboBox* m_pFillStyle;
    CLengthEdit* m_pSpacing;
    QLabel* m_pSample;
    CLengthEdit* m_pHeight;
    QComboBox* m_pUnit;
    QCheckBox* m_pPerimeter;
    QCheckBox* m_pHighlight;
};

// "Metadata": the hyperlink, its tooltip description and the element's unique name.
class CEntityPageHyperlink : public CElementPage {
public:
    CEntityPageHyperlink(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET& sheet) override;

protected:
    void OnInitDialog() override;

private:
    void OnDestinationChanged(const QString& destination);

    qx::docview::ELEMENTSHEET m_values;
    QLineEdit* m_pDescription;
    QRadioButton* m_pLinkTypes[3];
    CBCGPMyEdit* m_pDestination;
    QLineEdit* m_pName;
};

// "State": the element's review history; Add appends an entry to the element at once.
class CEntityPageState : public CElementPage {
public:
    CEntityPageState(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET&) override {}

protected:
    void OnInitDialog() override;

private:
    void FillList();
    void OnAdd();

    QTreeWidget* m_pHistory;
    QComboBox* m_pState;
    QLineEdit* m_pComment;
    CAnnotateElement* m_pElement;
    QString m_szUserName;
};

// "XML Definition": the element as markup XML in a chosen unit, to copy or save.
class CEntityPageXML : public CElementPage {
public:
    CEntityPageXML(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    void OnOK(qx::docview::ELEMENTSHEET&) override {}

protected:
    void OnInitDialog() override;

private:
    void ShowXml();
    void OnSave();

    QPlainTextEdit* m_pXml;
    QString m_szXml;
    QComboBox* m_pUnits;
    CAnnotate* m_pMarkup;
    CAnnotateElement* m_pElement;
};

// The seven fill styles, code order.
void FillFillStyles(QComboBox* combo, int style);

// The rotation spin: a quarter of a right angle per step, wrapping round the circle.
void StepRotation(QLineEdit* rotation, int direction);

} // namespace qx::markupui
