// Finding a dialog's controls by their object names (the resource ids) in widget tests.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace qx::test {

// The child control of type T named `name`; a missing one fails the test and gives nullptr.
template <class T> T* Control(QWidget& parent, const QString& name)
{
    T* control = parent.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
}
template <class T> T* Control(QWidget& parent, int id)
{
    return Control<T>(parent, QString::number(id));
}
template <class T> T* Control(QWidget& parent, const char* id)
{
    return Control<T>(parent, QString::fromLatin1(id));
}
template <class T> T* Control(QWidget* parent, const char* id)
{
    return Control<T>(*parent, QString::fromLatin1(id));
}

// The entries of a combo box in their order.
inline QStringList ComboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace qx::test
