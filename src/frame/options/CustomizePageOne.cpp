/*
 * Offers a choice of looks and a ribbon switch, and writes both to theSettings as soon as they are
 * clicked. Each click handler reads the controls into the members with UpdateData(TRUE) before it
 * stores anything. The look is also passed to the callback given at construction.
 */
#include "frame/options/CustomizePageOne.h"

#include "app/Settings.h"
#include "markup/ui/ElementPage.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::Named;

namespace {

// Runs parallel to the names in OnInitDialog: the sixth entry, 1461, goes with "&Light". The
// numbers have a gap, so a look is counted by position.
constexpr int kLookRadios[] = {1282, 1283, 1284, 1285, 1286, 1461};

} // namespace

CCustomizePageOne::CCustomizePageOne(std::function<void(int)> applyLook, QWidget* parent)
    : COptionPage("230", QStringLiteral("Look"), QString(), parent), m_applyLook(std::move(applyLook)),
      m_nLook(theSettings.GUILook), m_bRibbon(theSettings.UseRibbon)
{
}

std::vector<qx::util::OPTIONBINDING> CCustomizePageOne::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    return {{0, B::kRadio, &m_nLook, 1, 0, nullptr, kLookRadios}, {1460, B::kCheck, &m_bRibbon}};
}

void CCustomizePageOne::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    auto* looks = new QGroupBox(this);
    auto* l = new QVBoxLayout(looks);
    // The looks keep their places; the two named after another system's styles say what they
    // are here: the desktop's own light style.
    const char* names[] = {"&Native (the desktop's style)",
                           "&Quorvex Version 5 &Blue",
                           "Quorvex Version 5 &Grey",
                           "&Quorvex Version &7",
                           "&Carbon",
                           "&Light"};
    for (int i = 0; i < 6; ++i) {
        auto* radio = Named(new QRadioButton(QString::fromLatin1(names[i]), looks),
                            std::to_string(kLookRadios[i]).c_str());
        l->addWidget(radio);
        // The signal is clicked and not toggled: it comes from the user's click, so loading the
        // values with UpdateData(FALSE) does not apply a look.
        connect(radio, &QRadioButton::clicked, this, [this] { OnLook(); });
    }
    column->addWidget(looks);
    auto* ribbon = Named(new QCheckBox(QStringLiteral("Use Ribbon Interface"), this), "1460");
    column->addWidget(ribbon);
    column->addStretch(1);
    connect(ribbon, &QCheckBox::clicked, this, [this] { OnRibbon(); });
    UpdateData(FALSE);
}

void CCustomizePageOne::OnLook()
{
    UpdateData(TRUE);
    theSettings.GUILook = m_nLook;
    // Calling an empty std::function would throw, so a page without a callback just stores the
    // look.
    if (m_applyLook)
        m_applyLook(m_nLook);
}

void CCustomizePageOne::OnRibbon()
{
    qx::ShowMessage(theSettings.GetTranslatedMessage(4), QStringLiteral("Quorvex"));
    UpdateData(TRUE);
    theSettings.UseRibbon = m_bRibbon;
}

void CCustomizePageOne::OnOK()
{
    // The look needs no line here, as OnLook has already stored it.
    UpdateData(TRUE);
    theSettings.UseRibbon = m_bRibbon;
}

} // namespace qx::options
