/*
 * Fills the list so that an entry's index is the 0-based page and its label one more: page 2 reads
 * "3". Go copies the index to m_nPage before it closes the dialog.
 */
#include "docview/GotoPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CGotoPage::CGotoPage(int pageCount, int page, QWidget* parent)
    : QDialog(parent), m_nPage(page), m_pList(new QComboBox(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Goto Page"));
    auto* group = new QGroupBox(QStringLiteral("Goto Page"), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Select Page:"), group));
    m_pList->setObjectName(QString::number(kPageListId));
    for (int i = 0; i < pageCount; ++i)
        m_pList->addItem(QString::number(i + 1));
    // A page out of range is not selected, but m_nPage still holds it until Go.
    if (page >= 0 && page < pageCount)
        m_pList->setCurrentIndex(page);
    row->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Go"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // With no pages the index is -1, and Go then accepts with the original page unchanged.
        if (m_pList->currentIndex() >= 0)
            m_nPage = m_pList->currentIndex();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}
