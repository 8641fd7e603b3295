/*
 * Offers a list of ready-made extensions and an edit for one more, and registers the chosen ones
 * when the button is pressed, not when the page is accepted. A registration goes both to the
 * association store and to the desktop. The typed text is checked before it is used, while the
 * list's texts go straight through. The custom file filter is plain text that only passes between
 * its edit and the member.
 */
#include "frame/options/OtherOptions.h"

#include "app/DesktopAssociation.h"
#include "markup/ui/ElementPage.h"
#include "util/ClassesRoot.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::Named;

namespace {

// Expects the extension with its leading dot, as both callers supply it. The desktop association
// names the executable that is running now, so a program moved elsewhere has to register again.
void RegisterExtension(const QString& extension)
{
    // What the registration reports is not shown here.
    qx::util::RegisterFileAssociation(extension, TRUE);
    qx::app::RegisterDesktopAssociation(extension, QCoreApplication::applicationFilePath());
}

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

COtherOptions::COtherOptions(QWidget* parent)
    : COptionPage("135", QStringLiteral("Association"), QStringLiteral("extension.htm"), parent)
{
}

bool COtherOptions::IsRegistrableExtension(const QString& extension)
{
    // Only one dot is dropped: ".plt" is tested as "plt", while "..plt" leaves ".plt" and fails on
    // the dot that remains. The limit of 32 counts the characters after the dropped dot.
    const QString name = extension.startsWith(u'.') ? extension.mid(1) : extension;
    if (name.isEmpty() || name.size() > 32)
        return false;
    // isLetterOrNumber also accepts letters outside ASCII, such as an accented e, so the bound of
    // 128 is needed to keep them out. Dots, slashes, blanks and wildcards fail too: "tar.gz" and
    // "*.plt" are both refused.
    for (const QChar c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'+')))
            return false;
    return true;
}

std::vector<qx::util::OPTIONBINDING> COtherOptions::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The numbers match the names given to the two edits in OnInitDialog and have to change
    // together with them.
    return {{1175, B::kText, &m_szUserExtension}, {1150, B::kText, &m_szCustomFilter}};
}

void COtherOptions::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    auto* associate = new QGroupBox(QStringLiteral("Select file extensions to associate with Quorvex"), this);
    auto* a = new QGridLayout(associate);
    m_pList = Named(new QListWidget(associate), "1160");
    // Several rows can be selected at once, and OnRegister walks all of them.
    m_pList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pList->setSortingEnabled(true);
    // The texts carry their dot because OnRegister hands them on unchanged.
    for (const char* ext : {".PLT", ".HPG", ".SPL", ".HPGL", ".HP", ".HP1", ".HP2", ".HPGL2", ".GL2", ".PRN"})
        m_pList->addItem(QString::fromLatin1(ext));
    m_pList->sortItems();
    a->addWidget(new QLabel(QStringLiteral("Available File Extensions:"), associate), 0, 0);
    a->addWidget(m_pList, 1, 0, 4, 1);
    a->addWidget(WrappedLabel(QStringLiteral(
                                  "Select the file extension(s) in the list, that You want to associate with "
                                  "Quorvex. Then press Register: the desktop's file manager then opens "
                                  "these files with Quorvex."),
                              associate),
                 1, 1, 1, 2);
    a->addWidget(
        WrappedLabel(
            QStringLiteral("If You don't find the needed extension in the list, please enter it in the "
                           "edit field below the list, and then press Register."),
            associate),
        2, 1, 1, 2);
    a->addWidget(new QLabel(QStringLiteral("User Extension:"), associate), 3, 1);
    a->addWidget(Named(new QLineEdit(associate), "1175"), 3, 2);
    auto* reg = Named(new QPushButton(QStringLiteral("&Register"), associate), "1138");
    a->addWidget(reg, 4, 2);
    column->addWidget(associate);

    auto* filter = new QGroupBox(QStringLiteral("Custom File Filter"), this);
    auto* f = new QVBoxLayout(filter);
    f->addWidget(
        new QLabel(QStringLiteral("Enter file extensions to include in the Custom File Filter:"), filter));
    f->addWidget(Named(new QLineEdit(filter), "1150"));
    f->addWidget(new QLabel(QStringLiteral("E.g.: *.plt;*.hp;*.hp2"), filter));
    column->addWidget(filter);
    column->addStretch(1);

    connect(reg, &QPushButton::clicked, this, &COtherOptions::OnRegister);
    // The edits have to exist before their values are put into them.
    UpdateData(FALSE);
}

void COtherOptions::OnRegister()
{
    // Fetches the typed extension first, as the button can be pressed long before the page is
    // accepted.
    UpdateData(TRUE);
    // The selected rows are registered before the typed text is tested, so a refused text does not
    // cancel them.
    for (int i = 0; i < m_pList->count(); ++i)
        if (m_pList->item(i)->isSelected())
            RegisterExtension(m_pList->item(i)->text());
    // The typed extension names keys of the association store and a file pattern: anything but
    // a plain word registers nothing.
    if (m_szUserExtension.isEmpty() || !IsRegistrableExtension(m_szUserExtension))
        return;
    // "plt" and ".plt" both register as ".plt".
    RegisterExtension(m_szUserExtension.startsWith(u'.') ? m_szUserExtension : u'.' + m_szUserExtension);
}

} // namespace qx::options
