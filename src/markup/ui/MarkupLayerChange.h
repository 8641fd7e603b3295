// "Change Element Layer": moves one markup element to any layer of its markup, locked or not.
#pragma once

#include <QDialog>

class CAnnotate;
class CAnnotateElement;
class QComboBox;
class QLineEdit;

class CMarkupLayerChange : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 279;
    static constexpr int kLayerListId = 1149;
    static constexpr int kPresentLayerId = 1150;

    explicit CMarkupLayerChange(QWidget* parent = nullptr);

    void SetMarkup(CAnnotate* markup) { m_pMarkup = markup; }
    void SetElement(CAnnotateElement* element) { m_pElement = element; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    CAnnotate* m_pMarkup = nullptr;
    CAnnotateElement* m_pElement = nullptr;
    QComboBox* m_pLayers;
    QLineEdit* m_pPresent;
};
