// The "Goto Page" dialog: a list of the pages "1" to the page count with the current one
// selected; "Go" gives the chosen page.
#pragma once

#include <QDialog>

class QComboBox;

class CGotoPage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 295;
    static constexpr int kPageListId = 1149;

    CGotoPage(int pageCount, int page, QWidget* parent = nullptr);
    // The page chosen (0-based); the current page until "Go".
    int GetPage() const { return m_nPage; }
    QComboBox* GetPageList() const { return m_pList; }

private:
    int m_nPage;
    QComboBox* m_pList;
};
