// "Markup Layers": every layer of a markup with its state, and the commands that show, hide,
// activate, unlock, add, edit and remove layers. Each command acts on the markup at once and the
// list is rebuilt from it, so the list never shows anything but the markup's own state and
// closing the dialog undoes nothing.
#pragma once

#include <QDialog>
#include <QString>

class CAnnotate;
class QTreeWidget;

class CAnnotateLayers : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 195;
    static constexpr int kListId = 1222;
    static constexpr int kAllOnId = 1191;
    static constexpr int kAllOffId = 1192;
    static constexpr int kToggleId = 1194;
    static constexpr int kSetActiveId = 1235;
    static constexpr int kEnableId = 1236;
    static constexpr int kAddId = 1223;
    static constexpr int kEditId = 1225;
    static constexpr int kRemoveId = 1224;

    explicit CAnnotateLayers(CAnnotate* markup, QWidget* parent = nullptr);

    void OnAllOn();
    void OnAllOff();
    void OnToggle();
    void OnSetActive();
    void OnEnable();
    void OnAdd();
    void OnEdit();
    void OnRemove();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void FillList();
    // The layer of the first selected row, -1 when no row is selected.
    int GetSelectedLayer() const;

    CAnnotate* m_pMarkup;
    QTreeWidget* m_pList;
    int m_nCurrent = -1;
    QString m_strUnlocked;
    QString m_strLocked;
    QString m_strShown;
    QString m_strHidden;
};
