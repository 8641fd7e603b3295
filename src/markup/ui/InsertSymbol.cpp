/*
 * Lets the user browse symbol libraries and place a symbol in the view's drawing. Showing the
 * dialog lists the libraries; the current row is kept in m_nLibrary, and FillSymbolList shows the
 * symbols of that library. InsertSelectedSymbol reads the image of the picked symbol, scales it to
 * the document's resolution and hands a new element to the document's markup. SetView has to come
 * first, as nothing is inserted without a view.
 */
#include "markup/ui/InsertSymbol.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/SymbolLibraries.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/SymbolDialogSupport.h"
#include "platform/PackedDib.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <memory>

using qx::markup::CSymbolLibraries;
using qx::markup::SymbolCatalogue;
using qx::markupui::CSymbolListView;

CInsertSymbol::CInsertSymbol(QWidget* parent)
    : QDialog(parent), m_listLibraries(new QListWidget(this)),
      m_listSymbols(new CSymbolListView(this, QAbstractItemView::SingleSelection)),
      m_pCloseOnInsert(new QCheckBox(QStringLiteral("Close on Insert"), this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Insert Symbol"));
    m_listLibraries->setObjectName(QString::number(kLibrariesId));
    m_listLibraries->setMinimumWidth(200);
    m_listSymbols->setObjectName(QString::number(kSymbolsId));
    m_listSymbols->setMinimumSize(340, 260);
    m_pCloseOnInsert->setObjectName(QString::number(kCloseOnInsertId));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available Libraries:"), this));
    left->addWidget(m_listLibraries, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Symbols:"), this));
    right->addWidget(m_listSymbols, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);

    auto* insert = new QPushButton(QStringLiteral("&Insert"), this);
    insert->setObjectName(QString::number(kInsertId));
    // With auto-default off, Insert does not become the default button when it gets the focus, so
    // Enter still means Close.
    insert->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(m_pCloseOnInsert);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    qx::markupui::BindHelpKey(this, QStringLiteral("symbolinsert.htm"));

    connect(insert, &QPushButton::clicked, this, &CInsertSymbol::InsertSelectedSymbol);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_listSymbols, &QListWidget::itemDoubleClicked, this, &CInsertSymbol::InsertSelectedSymbol);
    connect(m_listLibraries, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that no library is current; the last library and its symbols are then kept.
        if (row < 0)
            return;
        m_nLibrary = row;
        FillSymbolList();
    });
}

void CInsertSymbol::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CInsertSymbol::OnInitDialog()
{
    m_pCloseOnInsert->setChecked(m_bCloseOnInsert != 0);
    const CSymbolLibraries& libraries = SymbolCatalogue();
    {
        // Clearing the list and setting its row would emit currentRowChanged and fill the symbol
        // list from the handler. With the signals blocked it is filled just once, by the call at
        // the end.
        const QSignalBlocker quiet(m_listLibraries);
        m_listLibraries->clear();
        for (int i = 0; i < libraries.GetSymbolLibraryCount(); ++i)
            m_listLibraries->addItem(libraries.GetLibraryDescription(i));
        // m_nLibrary outlives a closing of the dialog, so it is checked against the libraries
        // listed now.
        if (m_nLibrary < m_listLibraries->count())
            m_listLibraries->setCurrentRow(m_nLibrary);
    }
    FillSymbolList();
}

void CInsertSymbol::FillSymbolList()
{
    CSymbolLibraries& libraries = SymbolCatalogue();
    // This also covers an empty catalogue, where library 0 is already out of range.
    if (m_nLibrary >= libraries.GetSymbolLibraryCount()) {
        m_nSymbolCount = 0;
        m_listSymbols->clear();
        return;
    }
    // The library is loaded before its symbols are counted and listed.
    libraries.LoadSymbols(m_nLibrary, FALSE);
    m_nSymbolCount = libraries.GetSymbolCount(m_nLibrary);
    m_listSymbols->Fill(libraries, m_nLibrary);
}

void CInsertSymbol::InsertSelectedSymbol()
{
    // The choice is stored even when nothing gets inserted, so the next showing of this dialog
    // object starts with it.
    m_bCloseOnInsert = m_pCloseOnInsert->isChecked() ? 1 : 0;
    const QList<QListWidgetItem*> selected = m_listSymbols->selectedItems();
    CSymbolLibraries& libraries = SymbolCatalogue();
    if (!selected.isEmpty() && m_pView && m_pView->GetDocument() &&
        m_nLibrary < libraries.GetSymbolLibraryCount()) {
        const int symbol = CSymbolListView::SymbolIndex(selected.front());
        const QString name = qx::markupui::SymbolDisplayName(libraries, m_nLibrary, symbol);
        const QString library = libraries.GetLibraryName(m_nLibrary);
        QByteArray block;
        DWORD size = 0;
        std::uint16_t resolution = 0;
        // If the symbol's data cannot be read, image is an empty PackedDib, and the test below
        // skips the insertion.
        const qx::PackedDib image =
            libraries.GetSymbolData(m_nLibrary, symbol, block, size, resolution) == S_OK
                ? qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()),
                                           std::size_t(block.size()))
                : qx::PackedDib();
        if (image) {
            CQuorvexDoc* document = m_pView->GetDocument();
            // The middle of the viewport in pixels; ClientToDrawing turns x and y into drawing
            // coordinates in place.
            int x = m_pView->viewport()->width() / 2;
            int y = m_pView->viewport()->height() / 2;
            m_pView->ClientToDrawing(x, y, FALSE);
            // A symbol stored without a resolution would divide by zero.
            const double scale =
                double(document->GetResolution()) / (resolution ? resolution : kDefaultResolution);
            // The scale keeps the symbol's physical size. In a document of 300 dots per inch, a
            // symbol stored with resolution 0 counts as 96, so the scale is 3.125 and an image 64
            // pixels wide becomes 200 wide.
            const double width = double(image.Width()) * scale;
            // A DIB whose rows run from top to bottom has a negative height, hence the absolute
            // value.
            const double height = double(std::abs(image.Height())) * scale;
            // Half the size is cut to a whole number, which keeps the corner on whole coordinates:
            // a width of 125 starts 62 left of the middle. The right and bottom edges add the full
            // size, so the element is not shrunk.
            const double left = x - std::trunc(width / 2);
            const double top = y - std::trunc(height / 2);
            auto element = std::make_unique<CAnnotateElementSymbol>(left, top, left + width, top + height,
                                                                    TRUE, image.data(), image.size());
            // The resolution is passed on as stored, 0 included, and not as the default used for
            // scaling.
            element->SetSource(reinterpret_cast<const char16_t*>(library.utf16()),
                               reinterpret_cast<const char16_t*>(name.utf16()), resolution);
            // The markup takes over ownership; element is null from here on.
            document->GetAnnotate()->AddElement(std::move(element), TRUE, TRUE);
            m_pView->viewport()->update();
        }
    }
    // With the box unchecked the dialog stays open, so several symbols can be placed one after the
    // other.
    if (m_bCloseOnInsert)
        accept();
}
