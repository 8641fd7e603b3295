/*
 * Holds the number, unit and help functions that the markup dialogs share.
 */
#include "markup/ui/MarkupDialogSupport.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "platform/Format.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <climits>
#include <cmath>

namespace qx::markupui {

bool IsMetric()
{
    return theSettings.Metric != 0;
}

QString LengthUnitLabel()
{
    return IsMetric() ? QStringLiteral("mm") : QStringLiteral("inch");
}

double ReadNumber(const QString& text)
{
    const double value = qx::CParseDouble(text.toUtf8().constData());
    return std::isfinite(value) ? value : 0.0;
}

int TruncateToInt(double value)
{
    // Written as a negated comparison so that NaN lands here too and becomes 0, while -1e12
    // becomes INT_MIN. Values in range lose their fraction: -3.7 gives -3.
    if (!(value > static_cast<double>(INT_MIN)))
        return value < 0 ? INT_MIN : 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

void ShowHelp(QWidget* parent, const QString& topic)
{
    qx::docview::ShowDialogHelp(parent, topic);
}

void BindHelpKey(QWidget* dialog, const QString& topic)
{
    // The dialog owns the shortcut, and the topic is captured by value, so both last as long as
    // the dialog does.
    auto* help = new QShortcut(QKeySequence::HelpContents, dialog);
    QObject::connect(help, &QShortcut::activated, dialog, [dialog, topic] { ShowHelp(dialog, topic); });
}

} // namespace qx::markupui
