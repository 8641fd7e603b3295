// "HPGL" of the Formats category: the paper of plot files that name none, the default pen width
// and the reading and writing switches of plot files. It reads the settings when it is built and
// writes them in its OnOK; a page never opened writes nothing.
#pragma once

#include "frame/options/OptionPage.h"

#include <QTreeWidgetItem>

class QComboBox;

namespace qx::options {

class CHpglPage : public COptionPage {
    Q_OBJECT
public:
    explicit CHpglPage(QWidget* parent = nullptr);

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    void OnPaperChanged();

    bool m_bMetric;
    int m_bUseDefaultPaper = 0;
    int m_nDefaultPaper = 0;
    double m_dWidth = 0.0;
    double m_dHeight = 0.0;
    double m_dWidthShown = 0.0;
    double m_dHeightShown = 0.0;
    int m_nArcResolution = 0;
    QString m_szPenWidthShown;
    QComboBox* m_pPaper = nullptr;
    QTreeWidgetItem* m_pPenWidth = nullptr;
    QTreeWidgetItem* m_pArcResolution = nullptr;
    // The check rows, in the order of their table.
    std::vector<QTreeWidgetItem*> m_checks;
};

} // namespace qx::options
