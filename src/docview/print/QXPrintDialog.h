// The print dialog: the printer, its copies and page range, and the program's own choices - the
// displayed portion, a selected area, the printer resolution, Page Setup and Preview.
#pragma once

#include "platform/Types.h"

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CQXPrintDialog : public QDialog {
    Q_OBJECT

public:
    // Control ids (object names of the controls).
    enum : int {
        IDC_ALL = 1056,
        IDC_PORTION = 1057,
        IDC_PAGES = 1058,
        IDC_SELECTED_AREA = 1059,
        IDC_RESOLUTION = 161,
        IDC_PAGE_SETUP = 1367,
        IDC_PREVIEW = 1374,
        IDC_PRINTER = 1139,
        IDC_COPIES = 1154,
        IDC_FROM = 1152,
        IDC_TO = 1153,
    };

    // The last entry of the printer list: printing into a PDF file.
    static constexpr const char* kPdfFileEntry = "PDF File...";

    // The printer the dialog edits; it must outlive the dialog.
    CQXPrintDialog(QPrinter& printer, QWidget* parent = nullptr);
    ~CQXPrintDialog() override;

    BOOL m_bSelectedAreaEnabled = FALSE;
    BOOL m_bSelectedArea = FALSE;
    BOOL m_bPreviewRequested = FALSE;
    // Set before OnInitDialog: the displayed portion is preselected.
    BOOL m_bPortionChosen = FALSE;
    int m_nMinPage = 1;
    int m_nMaxPage = 65535;

    // Shows the dialog; QDialog::Accepted after OK.
    int DoModal();
    void OnInitDialog();
    void FillResolutions();
    void OnOK();
    void OnPreview();
    void OnPageSetup();

    // The printer the dialog edits.
    QPrinter& GetPrinter() const { return m_printer; }
    // The chosen page range (Pa&ges) or none.
    bool PageRangeChosen() const;
    int FromPage() const;
    int ToPage() const;
    // The resolutions (x, y dots per inch) of the chosen printer, as its driver lists them.
    const std::vector<std::pair<int, int>>& Resolutions() const { return m_pResolutions; }

    // Where the resolutions come from; tests describe a printer here. The default asks the
    // print system about the printer's queue.
    using ResolutionSource = std::function<std::vector<std::pair<int, int>>(const QPrinter&)>;
    static void SetResolutionSource(ResolutionSource source);
    // The resolutions of the printer, from that source.
    static std::vector<std::pair<int, int>> PrinterResolutions(const QPrinter& printer);
    // Runs a shown dialog in place of exec() (tests press its buttons).
    using Runner = std::function<int(CQXPrintDialog&)>;
    static void SetRunner(Runner runner);

private:
    void OnPrinterChanged(int index);
    // Asks for the PDF file to print to; false when none was chosen.
    bool ChoosePdfFile();
    void StoreChoices();

    QPrinter& m_printer;
    std::vector<std::pair<int, int>> m_pResolutions;
    QComboBox* m_pPrinterCombo = nullptr;
    QSpinBox* m_pCopies = nullptr;
    QSpinBox* m_pFrom = nullptr;
    QSpinBox* m_pTo = nullptr;
    QButtonGroup* m_pRange = nullptr;
    QRadioButton* m_pAll = nullptr;
    QRadioButton* m_pPages = nullptr;
    QRadioButton* m_pPortion = nullptr;
    QRadioButton* m_pSelected = nullptr;
    QComboBox* m_pResolution = nullptr;
    bool m_bInitialised = false;
    bool m_bPdfFileChosen = false; // a PDF file was named in this dialog
    // The printer entry chosen last, to go back to when no PDF file is chosen.
    int m_nPrinterIndex = 0;
};
