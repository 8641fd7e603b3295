/*
 * Keeps a registry-like tree of keys and values in an INI file and registers file extensions in
 * it. Each read or write opens the store anew by its path, so no state is held here between calls.
 * Registration goes through the same read and write functions as other callers: it stores the
 * document type's entries first and then the extension that points to them.
 */
#include "util/ClassesRoot.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QSettings>

namespace qx::util {

namespace {

// The store keeps the default value under this name, as exported registry files write it.
constexpr QStringView kDefaultValueName = u"@";

// QSettings nests groups by '/', so the registry's separators are replaced:
// "Quorvex.Document\shell" without a value name becomes "Quorvex.Document/shell/@".
QString StoreKey(const QString& keyPath, const QString& valueName)
{
    QString key = keyPath;
    key.replace(u'\\', u'/');
    return key + u'/' + (valueName.isEmpty() ? kDefaultValueName.toString() : valueName);
}

QString ProgramPath()
{
    // applicationFilePath needs an application object; without one the path is built from the
    // program folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return qx::ProgramFolder() + QStringLiteral("/quorvex");
}

// A command line needs the program path as one word; a path with blanks is quoted.
QString CommandProgram()
{
    const QString path = ProgramPath();
    return path.contains(u' ') ? u'"' + path + u'"' : path;
}

} // namespace

QString ClassesRootFile()
{
    return qx::ConfigFolder() + QStringLiteral("/ClassesRoot.ini");
}

long ReadClassesRootValue(const QString& keyPath, const QString& valueName, QString& out)
{
    out.clear();
    QSettings store(ClassesRootFile(), QSettings::IniFormat);
    QString group = keyPath;
    group.replace(u'\\', u'/');
    if (group.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    store.beginGroup(group);
    // Anything stored at or below the key makes it exist, so a parent that was never written
    // itself is found through its subkeys.
    const bool exists = !store.childKeys().isEmpty() || !store.childGroups().isEmpty();
    store.endGroup();
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    out = store.value(StoreKey(keyPath, valueName)).toString();
    return ERROR_SUCCESS;
}

long ReadClassesRootDefault(const QString& keyPath, QString& out)
{
    return ReadClassesRootValue(keyPath, QString(), out);
}

BOOL SetClassesRootValue(const QString& keyPath, const QString& value, const QString& valueName)
{
    if (keyPath.isEmpty())
        return FALSE;
    QSettings store(ClassesRootFile(), QSettings::IniFormat);
    store.setValue(StoreKey(keyPath, valueName), value);
    // Writes at once, so that the status below tells whether the file took the value.
    store.sync();
    return store.status() == QSettings::NoError ? TRUE : FALSE;
}

BOOL RegisterFileAssociation(const QString& extension, BOOL full)
{
    const QString docType = QString::fromUtf16(kDocumentType);
    const QString program = CommandProgram();
    QString extKey = extension;
    // "plt", ".plt" and "..plt" all end as ".plt". A name of nothing but dots is refused before
    // any value is written.
    while (extKey.startsWith(u'.'))
        extKey.remove(0, 1);
    if (extKey.isEmpty())
        return FALSE;
    extKey.prepend(u'.');

    struct Step {
        bool fullOnly;
        QString key;
        QString value;
    };
    // Printing starts the program without a window and hands it the file as a DDE command.
    const Step steps[] = {
        {false, docType, docType},
        {true, docType + QStringLiteral("\\DefaultIcon"), ProgramPath() + QStringLiteral(",0")},
        {false, docType + QStringLiteral("\\shell\\open\\ddeexec"), QStringLiteral("[open(\"%1\")]")},
        {false, docType + QStringLiteral("\\shell\\open\\ddeexec\\ifexec"), QStringLiteral("*")},
        {true, docType + QStringLiteral("\\shell\\print\\ddeexec"), QStringLiteral("[print(\"%1\")]")},
        {true, docType + QStringLiteral("\\shell\\printto\\ddeexec"),
         QStringLiteral("[printto(\"%1\",\"%2\",\"%3\",\"%4\")]")},
        {false, docType + QStringLiteral("\\shell\\open\\command"), program + QStringLiteral(" \"%1\"")},
        {true, docType + QStringLiteral("\\shell\\print\\command"), program + QStringLiteral(" -ddenoshow")},
        {true, docType + QStringLiteral("\\shell\\printto\\command"),
         program + QStringLiteral(" -ddenoshow")},
    };
    // A failed write ends the registration; values stored by earlier steps stay.
    for (const Step& step : steps) {
        if (step.fullOnly && !full)
            continue;
        if (!SetClassesRootValue(step.key, step.value))
            return FALSE;
    }

    QString owner;
    // Only a non-empty owner other than this document type keeps the extension; an empty one is
    // replaced.
    if (ReadClassesRootDefault(extKey, owner) == ERROR_SUCCESS && !owner.isEmpty() && owner != docType)
        return TRUE;
    if (!SetClassesRootValue(extKey, docType))
        return FALSE;
    // The result is not looked at, as the association itself is already stored.
    if (full)
        SetClassesRootValue(extKey + QStringLiteral("\\ShellNew"), QString(), QStringLiteral("NullFile"));
    return TRUE;
}

} // namespace qx::util
